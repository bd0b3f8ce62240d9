// Link labels: the static control and its parent are subclassed; the state
// lives in window properties so that any dialog can carry links without a
// record of its own.

#include "ui_helpers.h"

namespace {

// Parent and control both keep their previous procedure under this name; the other three
// properties are set on the control only.
const char kOriginalProc[] = "_Hyperlink_Original_Proc_";
const char kOriginalFont[] = "_Hyperlink_Original_Font_";
const char kUnderlineFont[] = "_Hyperlink_Underline_Font_";
const char kFromStatic[] = "_Hyperlink_From_Static_";

constexpr COLORREF kLinkColour = RGB(220, 220, 10);

WNDPROC StoredProc(HWND window) {
  return reinterpret_cast<WNDPROC>(GetPropA(window, kOriginalProc));
}

LRESULT CALLBACK LinkParentProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  WNDPROC previous = StoredProc(window);
  if (previous == nullptr)
    return DefWindowProcA(window, message, wp, lp);
  switch (message) {
    case WM_CTLCOLORSTATIC: {
      HWND control = reinterpret_cast<HWND>(lp);
      // The previous procedure goes first because it chooses the brush and may set its own text
      // colour, which the link colour must then override.
      LRESULT brush = CallWindowProcA(previous, window, message, wp, lp);
      if (GetPropA(control, kFromStatic) != nullptr)
        SetTextColor(reinterpret_cast<HDC>(wp), kLinkColour);
      return brush;
    }
    case WM_DESTROY:
      // The subclass is undone before forwarding, so messages that follow WM_DESTROY go straight
      // to the previous procedure.
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      RemovePropA(window, kOriginalProc);
      return CallWindowProcA(previous, window, message, wp, lp);
    default:
      return CallWindowProcA(previous, window, message, wp, lp);
  }
}

void SetLinkFont(HWND control, const char *property) {
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetPropA(control, property)), FALSE);
  InvalidateRect(control, nullptr, FALSE);
}

LRESULT CALLBACK LinkControlProc(HWND control, UINT message, WPARAM wp, LPARAM lp) {
  WNDPROC previous = StoredProc(control);
  if (previous == nullptr)
    return DefWindowProcA(control, message, wp, lp);
  switch (message) {
    case WM_SETCURSOR: {
      HCURSOR hand = LoadCursorA(nullptr, MAKEINTRESOURCEA(32649));  // IDC_HAND
      SetCursor(hand != nullptr ? hand : LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
      // TRUE ends the cursor handling; passing the message on could set another cursor.
      return TRUE;
    }
    case WM_MOUSEMOVE:
      // The mouse capture doubles as the hover flag. The first move underlines the text and takes
      // the capture, so moves outside the control arrive here too and reveal when the pointer has
      // left.
      if (GetCapture() != control) {
        SetLinkFont(control, kUnderlineFont);
        SetCapture(control);
      } else {
        RECT rect;
        GetWindowRect(control, &rect);
        // Outside the control the coordinates can be negative. The casts keep the sign: 0xFFFB is
        // read as -5, not 65531.
        POINT point = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ClientToScreen(control, &point);
        if (!PtInRect(&rect, point)) {
          SetLinkFont(control, kOriginalFont);
          ReleaseCapture();
        }
      }
      break;
    case WM_DESTROY: {
      SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      // The original font goes back before the underlined one is deleted, so the control never
      // holds a deleted font. Only the underlined font was created here, so only that one is
      // deleted.
      SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetPropA(control, kOriginalFont)), FALSE);
      HGDIOBJ underline = GetPropA(control, kUnderlineFont);
      if (underline != nullptr)
        DeleteObject(underline);
      RemovePropA(control, kOriginalProc);
      RemovePropA(control, kOriginalFont);
      RemovePropA(control, kUnderlineFont);
      RemovePropA(control, kFromStatic);
      return CallWindowProcA(previous, control, message, wp, lp);
    }
    default:
      break;
  }
  return CallWindowProcA(previous, control, message, wp, lp);
}

}  // namespace

// Returns true on every path, also when the dialog has no such control.
bool MakeHyperlink(HWND dialog, int controlId) {
  HWND control = GetDlgItem(dialog, controlId);
  if (control == nullptr)
    return true;
  HWND parent = GetParent(control);
  // Several links can share a parent, which is subclassed once. A second time would store
  // LinkParentProc as its own predecessor, and it would call itself without end.
  if (parent != nullptr &&
      GetWindowLongPtrA(parent, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(LinkParentProc)) {
    SetPropA(parent, kOriginalProc, reinterpret_cast<HANDLE>(GetWindowLongPtrA(parent, GWLP_WNDPROC)));
    SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LinkParentProc));
  }
  // A control made a link twice keeps its first subclass.
  if (GetPropA(control, kFromStatic) != nullptr)
    return true;
  // Without SS_NOTIFY a static control does not send STN_CLICKED, which the About box waits for.
  SetWindowLongPtrA(control, GWL_STYLE, GetWindowLongPtrA(control, GWL_STYLE) | SS_NOTIFY);
  // Stored before the switch, because LinkControlProc looks it up on every message.
  SetPropA(control, kOriginalProc, reinterpret_cast<HANDLE>(GetWindowLongPtrA(control, GWLP_WNDPROC)));
  SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LinkControlProc));

  HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
  SetPropA(control, kOriginalFont, font);
  LOGFONTA logFont;
  HFONT underline = nullptr;
  // A control without a font of its own returns null; the default GUI font then serves as the
  // pattern for the underlined copy.
  if (GetObjectA(font != nullptr ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT),
                 sizeof logFont, &logFont) == sizeof logFont) {
    logFont.lfUnderline = TRUE;
    underline = CreateFontIndirectA(&logFont);
  }
  SetPropA(control, kUnderlineFont, underline);
  SetPropA(control, kFromStatic, reinterpret_cast<HANDLE>(1));
  return true;
}
