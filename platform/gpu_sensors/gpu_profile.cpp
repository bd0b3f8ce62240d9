/*
 * Turns the text of a GPU profile into a checked GpuProfile and derives adapter identity values
 * from its boards. The file loader hands the whole text to ParseGpuProfile, which goes line by
 * line and looks each key up in a table whose functions write through one shared Parser. A board
 * is completed and cross-checked when the next section header or the end of the text is reached,
 * so global settings have to come before the first section. Errors travel as strings, empty for
 * success, and the first one ends the parse without touching the caller's profile.
 */
#include "gpu_profile.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace gpu_sensors {
namespace {

// With its terminator, a text of 255 characters just fills the kAdlMaxPath (256) character fields
// of the adapter information.
constexpr std::size_t kMaxTextLength = 255;
constexpr std::size_t kMaxNvTextLength = 63;  // the NVIDIA driver's short strings

// Text of blanks only gives an empty string, because b stops at e. The casts here and in the
// helpers below matter: the character functions are undefined for negative char values, which
// bytes above 127 can be.
std::string Trim(const std::string &s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string Lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> Words(const std::string &s) {
  std::vector<std::string> words;
  std::istringstream in(s);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

std::string Quote(const std::string &s) { return "'" + s + "'"; }

// Used for error texts only: %g keeps six significant digits, so 4194303 is shown as 4.1943e+06.
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// An unsigned integer, decimal or 0x-hexadecimal, filling the whole text,
// within [lo, hi]. Returns an error text, empty on success.
std::string ParseUInt(const std::string &text, std::uint64_t lo, std::uint64_t hi,
                      std::uint64_t *out) {
  const std::string t = Trim(text);
  // The size test leaves a bare "0x" as decimal, and the digit loop then refuses it at the x.
  const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
  const std::string digits = hex ? t.substr(2) : t;
  // Sixteen hexadecimal digits fill 64 bits exactly and sixteen decimal digits stay below that, so
  // the conversion cannot overflow. Leading zeros count towards the sixteen.
  if (digits.empty() || digits.size() > 16) return Quote(t) + " is not a whole number";
  // Each character is checked first because strtoull itself takes a sign and would turn "-1" into
  // a huge positive number.
  for (char c : digits) {
    if (hex ? !std::isxdigit(static_cast<unsigned char>(c))
            : !std::isdigit(static_cast<unsigned char>(c)))
      return Quote(t) + " is not a whole number";
  }
  errno = 0;
  const unsigned long long v = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  if (errno == ERANGE || v < lo || v > hi) {
    return Quote(t) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi);
  }
  *out = v;
  return {};
}

// A finite decimal number filling the whole text, within [lo, hi].
// Returns an error text, empty on success.
std::string ParseReal(const std::string &text, double lo, double hi, double *out) {
  const std::string t = Trim(text);
  if (t.empty()) return "a number is missing";
  char *end = nullptr;
  errno = 0;
  const double v = std::strtod(t.c_str(), &end);
  // strtod accepts more than a profile should: it stops quietly at trailing text, and it reads
  // "inf", "nan" and hexadecimal forms such as 0x1p4. The end pointer, the finite test and the
  // search for x and p refuse these; ERANGE catches overflow such as 1e999.
  if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v) ||
      t.find_first_of("xXpP") != std::string::npos)
    return Quote(t) + " is not a number";
  if (v < lo || v > hi) return Quote(t) + " is outside " + Num(lo) + ".." + Num(hi);
  *out = v;
  return {};
}

// yes/no, true/false, on/off, 1/0 (any case).
std::string ParseBool(const std::string &text, bool *out) {
  const std::string t = Lower(Trim(text));
  if (t == "yes" || t == "true" || t == "on" || t == "1") {
    *out = true;
    return {};
  }
  if (t == "no" || t == "false" || t == "off" || t == "0") {
    *out = false;
    return {};
  }
  return Quote(Trim(text)) + " is not yes or no";
}

// A text value: the rest of the line, without surrounding double quotes.
std::string ParseText(const std::string &text, std::size_t maxLength, std::string *out) {
  std::string t = Trim(text);
  // Just one pair of quotes is removed, and only when both ends have one. Blanks inside the quotes
  // survive, and the length limit applies to what is left.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  if (t.size() > maxLength) return "text longer than " + std::to_string(maxLength) + " characters";
  *out = t;
  return {};
}

// "idle", "full", a percentage, or steps "<seconds>:<percent> ..." with an
// optional "repeat <seconds>" at the end.
std::string ParseLoad(const std::string &text, LoadSchedule *out) {
  const std::vector<std::string> w = Words(Lower(text));
  if (w.empty()) return "load is empty";
  LoadSchedule s;
  // The checks below take an empty list to mean that no step has been read yet, so the list is
  // emptied whatever a new LoadSchedule starts with.
  s.steps.clear();
  if (w.size() == 1 && (w[0] == "idle" || w[0] == "full")) {
    s.steps.push_back({0, w[0] == "full" ? 100.0 : 0.0});
    *out = s;
    return {};
  }
  // A single word with a colon is not a percentage but a one-step schedule, and falls through to
  // the step loop. "75" becomes one step at 0 seconds with 75 percent.
  if (w.size() == 1 && w[0].find(':') == std::string::npos) {
    double p;
    std::string e = ParseReal(w[0], 0, 100, &p);
    if (!e.empty()) return "load: " + e;
    s.steps.push_back({0, p});
    *out = s;
    return {};
  }
  std::size_t n = w.size();
  // Takes the trailing pair off the words the step loop will see. For "0:10 30:90 repeat 60" there
  // are four words, n drops to 2 and the period is 60.
  if (n >= 2 && w[n - 2] == "repeat") {
    std::string e = ParseReal(w[n - 1], 0, 1e9, &s.period);
    if (!e.empty()) return "repeat period: " + e;
    n -= 2;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t colon = w[i].find(':');
    if (colon == std::string::npos) return "load step " + Quote(w[i]) + " is not <seconds>:<percent>";
    LoadStep step;
    std::string e = ParseReal(w[i].substr(0, colon), 0, 1e9, &step.start);
    if (e.empty()) e = ParseReal(w[i].substr(colon + 1), 0, 100, &step.percent);
    if (!e.empty()) return "load step " + Quote(w[i]) + ": " + e;
    // Starting at 0 and rising strictly, the steps leave no time before the first one and no two
    // steps at the same moment; "0:10 0:50" is refused.
    if (s.steps.empty() && step.start != 0) return "the first load step must start at 0";
    if (!s.steps.empty() && step.start <= s.steps.back().start)
      return "load step times must increase (" + Quote(w[i]) + ")";
    s.steps.push_back(step);
  }
  if (s.steps.empty()) return "load has no steps";
  // A last step starting at or after the period would never get its turn: with "0:10 30:90",
  // repeat 30 is refused and repeat 31 accepted.
  if (s.period > 0 && s.period <= s.steps.back().start)
    return "repeat period " + Num(s.period) + " is not longer than the last step's start";
  // n is smaller than the word count only when a repeat was written, which tells an explicit
  // "repeat 0" from a schedule without one.
  if (n < w.size() && s.period <= 0) return "repeat period must be above 0";
  *out = s;
  return {};
}

// "<id> <gpu MHz>[-<max MHz>] <memory MHz> <shader MHz> <volts>"
std::string ParseLevel(const std::string &text, PerfLevelSpec *out) {
  const std::vector<std::string> w = Words(text);
  if (w.size() != 5) return "level needs 5 values: <id> <gpu MHz>[-<max MHz>] <memory MHz> <shader MHz> <volts>";
  PerfLevelSpec l;
  std::uint64_t id;
  std::string e = ParseUInt(w[0], 0, 31, &id);
  if (!e.empty()) return "level id: " + e;
  l.id = static_cast<std::uint32_t>(id);
  // The search starts at the second character so that a leading minus is read as a sign, not as a
  // range. "300-900" splits into 300 and 900, while "-5" goes to ParseReal whole and is refused as
  // out of range.
  const std::size_t dash = w[1].find('-', 1);
  if (dash != std::string::npos) {
    e = ParseReal(w[1].substr(0, dash), 0, 100000, &l.gpuMinMhz);
    if (e.empty()) e = ParseReal(w[1].substr(dash + 1), 0, 100000, &l.gpuMaxMhz);
    // Equal ends are refused as well; a fixed clock is written as a single number and stored with
    // both ends the same.
    if (e.empty() && l.gpuMinMhz >= l.gpuMaxMhz) e = "a clock range must rise";
    if (!e.empty()) return "level gpu clock: " + e;
  } else {
    e = ParseReal(w[1], 0, 100000, &l.gpuMinMhz);
    if (!e.empty()) return "level gpu clock: " + e;
    l.gpuMaxMhz = l.gpuMinMhz;
  }
  e = ParseReal(w[2], 0, 100000, &l.memoryMhz);
  if (!e.empty()) return "level memory clock: " + e;
  e = ParseReal(w[3], 0, 100000, &l.shaderMhz);
  if (!e.empty()) return "level shader clock: " + e;
  e = ParseReal(w[4], 0, 5, &l.volts);
  if (!e.empty()) return "level voltage: " + e;
  *out = l;
  return {};
}

// "gpu board:-5 memory:3 ..." (targets by name or number, offsets in degrees).
std::string ParseSensors(const std::string &text, std::vector<SensorSpec> *out) {
  static const std::pair<const char *, std::uint32_t> kTargets[] = {
      {"none", 0}, {"gpu", 1}, {"memory", 2}, {"psu", 4}, {"board", 8}};
  std::vector<SensorSpec> sensors;
  for (const std::string &word : Words(Lower(text))) {
    SensorSpec s;
    const std::size_t colon = word.find(':');
    // Without a colon the length is npos, so the whole word becomes the target and the sensor
    // keeps its default offset.
    const std::string target = word.substr(0, colon);
    bool named = false;
    for (const auto &t : kTargets) {
      if (target == t.first) {
        s.target = t.second;
        named = true;
      }
    }
    // Names come first, then any 32-bit number, so targets outside the table can be given by code.
    // "board:-5" and "8:-5" give the same sensor.
    if (!named) {
      std::uint64_t code;
      if (!ParseUInt(target, 0, 0xFFFFFFFFu, &code).empty())
        return "sensor " + Quote(word) + ": target is none, gpu, memory, psu, board or a number";
      s.target = static_cast<std::uint32_t>(code);
    }
    if (colon != std::string::npos) {
      std::string e = ParseReal(word.substr(colon + 1), -100, 100, &s.offset);
      if (!e.empty()) return "sensor " + Quote(word) + ": " + e;
    }
    sensors.push_back(s);
  }
  if (sensors.empty()) return "sensors is empty";
  if (static_cast<int>(sensors.size()) > kMaxNvSensors)
    return "at most " + std::to_string(kMaxNvSensors) + " sensors";
  *out = sensors;
  return {};
}

// The memory type: a name (sdram ddr1 ddr2 gddr2 gddr3 gddr4 ddr3 gddr5, any
// case) or an NVIDIA code number.
std::string ParseMemoryType(const std::string &text, std::uint32_t *code, std::string *name) {
  // The position in this array is the memory code, so the order must not change. Slot 0 is null
  // and must not be compared, which is why the loop begins at 1.
  static const char *const kNames[] = {nullptr, "SDRAM", "DDR1",  "DDR2", "GDDR2",
                                       "GDDR3", "GDDR4", "DDR3", "GDDR5"};
  const std::string t = Upper(Trim(text));
  for (std::uint32_t i = 1; i < 9; ++i) {
    if (t == kNames[i]) {
      *code = i;
      *name = t;
      return {};
    }
  }
  // Codes 1 to 8 get their name from the table, so "8" and "gddr5" store the same pair. Other
  // numbers are accepted too and keep their code with the name "unknown".
  std::uint64_t v;
  if (!ParseUInt(t, 0, 0xFFFFFFFFu, &v).empty())
    return Quote(Trim(text)) + " is not a memory type (sdram ddr1 ddr2 gddr2 gddr3 gddr4 ddr3 gddr5 or a code)";
  *code = static_cast<std::uint32_t>(v);
  *name = (v >= 1 && v <= 8) ? kNames[v] : "unknown";
  return {};
}

// "[from <seconds>] [until <seconds>]" at w[i...].
std::string ParseWindow(const std::vector<std::string> &w, std::size_t i, FaultSpec *f) {
  // Reads pairs of keyword and number in either order. When i is already at the end nothing is
  // read and the window stays as FaultSpec starts it; if a keyword comes twice, the later value
  // stands.
  for (; i < w.size(); i += 2) {
    const std::string key = Lower(w[i]);
    if ((key != "from" && key != "until") || i + 1 >= w.size())
      return "unexpected " + Quote(w[i]) + " (a fault ends with from <seconds> and/or until <seconds>)";
    std::string e = ParseReal(w[i + 1], 0, 1e9, key == "from" ? &f->from : &f->until);
    if (!e.empty()) return key + ": " + e;
  }
  // This also covers a window with one end given, which is compared with the default of the other
  // end. An empty window, such as from 10 until 10, is refused.
  if (f->until <= f->from) return "until must be after from";
  return {};
}

// The state shared by the line loop and the key functions. `board` points into profile.boards, so
// that vector must not reallocate while a section is open, and a copied Parser would still point
// into the original.
struct Parser {
  GpuProfile profile;
  BoardSpec *board = nullptr;  // the current section, null before the first
  std::map<std::string, int> seen;  // keys of the current section -> line
  int line = 0;

  // fail|oversize|missing|inactive ...
  std::string ParseFault(const std::string &text, FaultSpec *out) {
    const std::vector<std::string> w = Words(text);
    if (w.empty()) return "fault is empty";
    FaultSpec f;
    // Kept because one check on a fault, its output number, has to wait for FinishBoard, which
    // then needs the line to report.
    f.line = line;
    const std::string kind = Lower(w[0]);
    if (kind == "inactive") {
      if (!board || board->vendor != GpuVendor::Amd) return "inactive applies to AMD boards only";
      f.kind = FaultKind::Inactive;
      if (w.size() > 2) return "inactive takes at most an output number";
      if (w.size() == 2) {
        std::uint64_t o;
        // Only the general limit can be tested here, since `outputs` may still follow in the same
        // section. FinishBoard compares the number with the board's own count.
        std::string e = ParseUInt(w[1], 0, kMaxAdlOutputs - 1, &o);
        if (!e.empty()) return "inactive output: " + e;
        f.output = static_cast<int>(o);
      }
      *out = f;
      return {};
    }
    if (kind == "fail") f.kind = FaultKind::Fail;
    else if (kind == "oversize") f.kind = FaultKind::Oversize;
    else if (kind == "missing") f.kind = FaultKind::Missing;
    else return "unknown fault " + Quote(w[0]) + " (fail, oversize, missing or inactive)";
    if (w.size() < 2) return kind + " needs a function name";
    if (!SimCallByName(w[1].c_str(), &f.call)) return "unknown function " + Quote(w[1]);
    const SimCallInfo &info = SimCallInfoOf(f.call);
    // Inside a section the function must be a per-board one of the board's vendor. Before the
    // first section neither is tested, so a per-board function can be given there too.
    if (board) {
      if (!info.perBoard) return w[1] + " is not a per-board call; give it before the first board";
      if (info.nvidia != (board->vendor == GpuVendor::Nvidia))
        return w[1] + " is not a function of this board's vendor";
    }
    std::size_t next = 2;
    if (f.kind == FaultKind::Missing) {
      if (board) return "missing belongs before the first board (entry points are the library's)";
      if (!info.canBeMissing) return w[1] + " cannot be missing";
      if (w.size() > 2) return "missing takes only a function name";
    } else if (f.kind == FaultKind::Oversize) {
      // info.oversize does two jobs: zero marks a function that reports no count, and any other
      // value is the count used when the line gives none.
      if (info.oversize == 0) return w[1] + " reports no count";
      f.count = info.oversize;
      // A word starting with a digit is the count; anything else is left for ParseWindow.
      // "oversize <function> 500 from 10" sets 500, while "oversize <function> from 10" keeps the
      // default count. The upper limit is the largest value a 32-bit signed int holds.
      if (next < w.size() && std::isdigit(static_cast<unsigned char>(w[next][0]))) {
        std::uint64_t c;
        std::string e = ParseUInt(w[next], 1, 0x7FFFFFFF, &c);
        if (!e.empty()) return "oversize count: " + e;
        f.count = static_cast<std::uint32_t>(c);
        ++next;
      }
    }
    // `missing` arrives here with no words left, so ParseWindow only checks its default window;
    // `fail` and `oversize` may carry a window of their own.
    std::string e = ParseWindow(w, next, &f);
    if (!e.empty()) return e;
    *out = f;
    return {};
  }
};

using Apply = std::string (*)(Parser &, const std::string &);

// Bits, so that one key can be allowed in several places: kGlobal | kBoard is accepted before the
// first section and in the sections of both vendors.
enum Scope { kGlobal = 1, kNv = 2, kAmd = 4, kBoard = kNv | kAmd };

// One accepted key. `apply` gets a trimmed value that is not empty and runs after the scope check,
// so entries without kGlobal can count on p.board being set. Unless `repeats` is true, a second
// use in the same section is refused before `apply` is reached.
struct KeyDef {
  const char *name;
  int scope;
  bool repeats;
  Apply apply;
};

// The cast to T drops high bits silently, so `hi` must fit the field's type. On error the field
// keeps its value.
template <typename T>
std::string SetUInt(const std::string &v, std::uint64_t lo, std::uint64_t hi, T *field) {
  std::uint64_t x;
  std::string e = ParseUInt(v, lo, hi, &x);
  if (e.empty()) *field = static_cast<T>(x);
  return e;
}

std::string Presence(const std::string &v, LibraryPresence *out) {
  const std::string t = Lower(Trim(v));
  if (t == "auto") *out = LibraryPresence::Auto;
  else if (t == "present") *out = LibraryPresence::Present;
  else if (t == "absent") *out = LibraryPresence::Absent;
  else return Quote(Trim(v)) + " is not auto, present or absent";
  return {};
}

// Dereferences p.board, which is null before the first section; entries that are also global must
// test p.board before using it.
#define B (*p.board)
// The functions capture nothing, which lets them convert to the plain pointer type Apply. All they
// need comes through the Parser argument.
const KeyDef kKeys[] = {
    // Global.
    {"nvapi", kGlobal, false, [](Parser &p, const std::string &v) { return Presence(v, &p.profile.nvapi); }},
    {"adl", kGlobal, false, [](Parser &p, const std::string &v) { return Presence(v, &p.profile.adl); }},
    {"nv_driver_version", kGlobal, false,
     [](Parser &p, const std::string &v) { return SetUInt(v, 0, 0xFFFFFFFFu, &p.profile.nvDriverVersion); }},
    {"nv_branch", kGlobal, false,
     [](Parser &p, const std::string &v) { return ParseText(v, kMaxNvTextLength, &p.profile.nvBranch); }},
    {"nv_interface", kGlobal, false,
     [](Parser &p, const std::string &v) { return ParseText(v, kMaxNvTextLength, &p.profile.nvInterface); }},
    {"nv_adapter", kGlobal, false,
     [](Parser &p, const std::string &v) { return ParseText(v, kMaxNvTextLength, &p.profile.nvAdapter); }},
    // Global (the default of every board) and per board.
    {"load", kGlobal | kBoard, false,
     [](Parser &p, const std::string &v) {
       // Before the first section this sets the load that FinishBoard later copies to boards
       // without their own; loadSet keeps a board's own load from being replaced by it.
       if (!p.board) return ParseLoad(v, &p.profile.load);
       B.loadSet = true;
       return ParseLoad(v, &B.load);
     }},
    {"fault", kGlobal | kBoard, true,
     [](Parser &p, const std::string &v) {
       FaultSpec f;
       std::string e = p.ParseFault(v, &f);
       if (e.empty()) (p.board ? B.faults : p.profile.faults).push_back(f);
       return e;
     }},
    // Identity.
    {"bus", kBoard, false, [](Parser &p, const std::string &v) { return SetUInt(v, 0, 255, &B.bus); }},
    {"slot", kNv, false, [](Parser &p, const std::string &v) { return SetUInt(v, 0, 255, &B.slot); }},
    {"vendor_id", kBoard, false, [](Parser &p, const std::string &v) { return SetUInt(v, 0, 0xFFFF, &B.vendorId); }},
    {"device", kBoard, false, [](Parser &p, const std::string &v) { return SetUInt(v, 0, 0xFFFF, &B.deviceId); }},
    {"subsystem_vendor", kBoard, false,
     [](Parser &p, const std::string &v) { return SetUInt(v, 0, 0xFFFF, &B.subsystemVendorId); }},
    {"subsystem_device", kBoard, false,
     [](Parser &p, const std::string &v) { return SetUInt(v, 0, 0xFFFF, &B.subsystemDeviceId); }},
    {"revision", kBoard, false, [](Parser &p, const std::string &v) { return SetUInt(v, 0, 0xFF, &B.revision); }},
    {"ext_device", kNv, false,
     [](Parser &p, const std::string &v) {
       // A flag, not a test for zero, records that the key was given, so an explicit 0 is not
       // replaced by the device id in FinishBoard.
       B.extDeviceIdSet = true;
       return SetUInt(v, 0, 0xFFFFFFFFu, &B.extDeviceId);
     }},
    {"udid", kAmd, false, [](Parser &p, const std::string &v) { return ParseText(v, kMaxTextLength, &B.udid); }},
    {"name", kBoard, false, [](Parser &p, const std::string &v) { return ParseText(v, kMaxTextLength, &B.name); }},
    {"bios", kBoard, false, [](Parser &p, const std::string &v) { return ParseText(v, kMaxNvTextLength, &B.bios); }},
    // Memory and units.
    {"memory", kBoard, false, [](Parser &p, const std::string &v) { return SetUInt(v, 1, 4194303, &B.memoryMb); }},
    {"virtual_memory", kNv, false,
     [](Parser &p, const std::string &v) { return SetUInt(v, 0, 4194303, &B.virtualMemoryMb); }},
    {"memory_type", kBoard, false,
     [](Parser &p, const std::string &v) { return ParseMemoryType(v, &B.memoryTypeCode, &B.memoryTypeText); }},
    {"memory_bus", kBoard, false, [](Parser &p, const std::string &v) { return SetUInt(v, 0, 8192, &B.memoryBusWidth); }},
    {"memory_location", kNv, false,
     [](Parser &p, const std::string &v) {
       // The three names stand for codes 1 to 3; any other text must be a number, which is stored
       // as it is.
       const std::string t = Lower(Trim(v));
       if (t == "gpu-dedicated") B.memoryLocation = 1;
       else if (t == "sys-shared") B.memoryLocation = 2;
       else if (t == "sys-dedicated") B.memoryLocation = 3;
       else return SetUInt(v, 0, 0xFFFFFFFFu, &B.memoryLocation);
       return std::string();
     }},
    {"bandwidth", kAmd, false,
     [](Parser &p, const std::string &v) { return SetUInt(v, 0, 100000000, &B.bandwidthMbps); }},
    {"cores", kBoard, false, [](Parser &p, const std::string &v) { return SetUInt(v, 0, 1000000, &B.cores); }},
    {"shader_pipes", kNv, false, [](Parser &p, const std::string &v) { return SetUInt(v, 0, 1000000, &B.shaderPipes); }},
    {"partitions", kNv, false, [](Parser &p, const std::string &v) { return SetUInt(v, 0, 1024, &B.partitions); }},
    {"pcie_width", kBoard, false, [](Parser &p, const std::string &v) { return SetUInt(v, 0, 32, &B.pcieWidth); }},
    {"irq", kNv, false, [](Parser &p, const std::string &v) { return SetUInt(v, 0, 255, &B.irq); }},
    // Levels and clocks.
    {"level", kBoard, true,
     [](Parser &p, const std::string &v) {
       // Checked before parsing, so the list never grows past kMaxProfileLevels.
       if (static_cast<int>(B.levels.size()) >= kMaxProfileLevels)
         return "at most " + std::to_string(kMaxProfileLevels) + " levels";
       PerfLevelSpec l;
       std::string e = ParseLevel(v, &l);
       if (e.empty()) B.levels.push_back(l);
       return e;
     }},
    {"base_clock", kNv, false, [](Parser &p, const std::string &v) { return ParseReal(v, 0, 100000, &B.baseClockMhz); }},
    {"boost_clock", kNv, false, [](Parser &p, const std::string &v) { return ParseReal(v, 0, 100000, &B.boostClockMhz); }},
    // Power.
    {"tdp", kBoard, false, [](Parser &p, const std::string &v) { return ParseReal(v, 0, 5000, &B.tdpW); }},
    {"idle_power", kBoard, false, [](Parser &p, const std::string &v) { return ParseReal(v, 0, 5000, &B.idlePowerW); }},
    {"power_target", kNv, false,
     [](Parser &p, const std::string &v) { return ParseReal(v, 0, 1000, &B.powerTargetPercent); }},
    // Temperatures.
    {"idle_temp", kBoard, false, [](Parser &p, const std::string &v) { return ParseReal(v, -50, 150, &B.idleTemp); }},
    {"start_temp", kBoard, false,
     [](Parser &p, const std::string &v) {
       // Every number in the range is a possible temperature, so no value could stand for "not
       // given"; the flag does, and without it FinishBoard uses idle_temp.
       B.startTempSet = true;
       return ParseReal(v, -50, 150, &B.startTemp);
     }},
    {"temp_limit", kBoard, false, [](Parser &p, const std::string &v) { return ParseReal(v, -50, 150, &B.tempLimit); }},
    {"heat_rate", kBoard, false, [](Parser &p, const std::string &v) { return ParseReal(v, 0, 1000, &B.heatRate); }},
    {"cool_rate", kBoard, false, [](Parser &p, const std::string &v) { return ParseReal(v, 0, 1000, &B.coolRate); }},
    {"sensors", kNv, false, [](Parser &p, const std::string &v) { return ParseSensors(v, &B.sensors); }},
    {"thermal_controller", kAmd, false, [](Parser &p, const std::string &v) { return ParseBool(v, &B.thermalController); }},
    // Fan.
    {"fan", kBoard, false, [](Parser &p, const std::string &v) { return ParseBool(v, &B.fan); }},
    {"fan_min", kBoard, false, [](Parser &p, const std::string &v) { return ParseReal(v, 0, 100, &B.fanMinPercent); }},
    {"fan_max", kBoard, false, [](Parser &p, const std::string &v) { return ParseReal(v, 0, 100, &B.fanMaxPercent); }},
    {"fan_rpm_max", kBoard, false, [](Parser &p, const std::string &v) { return ParseReal(v, 0, 100000, &B.fanRpmMax); }},
    // Loads and memory use.
    {"memory_load", kBoard, false, [](Parser &p, const std::string &v) { return ParseReal(v, 0, 100, &B.memoryLoad); }},
    {"video_load", kBoard, false, [](Parser &p, const std::string &v) { return ParseReal(v, 0, 100, &B.videoLoad); }},
    {"bus_load", kBoard, false, [](Parser &p, const std::string &v) { return ParseReal(v, 0, 100, &B.busLoad); }},
    {"memory_used", kBoard, false,
     [](Parser &p, const std::string &v) {
       // The two amounts are not compared with the board's memory here, because `memory` may come
       // later in the section; FinishBoard does that.
       const std::vector<std::string> w = Words(v);
       if (w.size() != 2) return std::string("memory_used needs two values: <MB at idle> <MB at full load>");
       std::string e = ParseReal(w[0], 0, 4194303, &B.memoryUsedIdleMb);
       if (e.empty()) e = ParseReal(w[1], 0, 4194303, &B.memoryUsedFullMb);
       return e;
     }},
    // NVIDIA.
    {"displays", kNv, false, [](Parser &p, const std::string &v) { return SetUInt(v, 0, kMaxNvDisplays, &B.displays); }},
    {"sli_group", kNv, false, [](Parser &p, const std::string &v) { return SetUInt(v, 0, 63, &B.sliGroup); }},
    {"led", kNv, false, [](Parser &p, const std::string &v) { return ParseBool(v, &B.led); }},
    {"led_brightness", kNv, false, [](Parser &p, const std::string &v) { return ParseReal(v, 0, 100, &B.ledBrightness); }},
    // AMD.
    {"outputs", kAmd, false, [](Parser &p, const std::string &v) { return SetUInt(v, 1, kMaxAdlOutputs, &B.outputs); }},
    {"overdrive", kAmd, false,
     [](Parser &p, const std::string &v) {
       const std::string t = Lower(Trim(v));
       if (t == "none" || t == "0") B.overdrive = 0;
       else if (t == "5") B.overdrive = 5;
       else if (t == "6") B.overdrive = 6;
       else return Quote(Trim(v)) + " is not 5, 6 or none";
       return std::string();
     }},
};
#undef B

// The match is exact and the table's names are lower case, so the caller lowers the key first.
// Null means an unknown key.
const KeyDef *FindKey(const std::string &name) {
  for (const KeyDef &k : kKeys)
    if (name == k.name) return &k;
  return nullptr;
}

// Fills what a board leaves to defaults and checks the values that only
// make sense together. Returns an error text, empty on success.
std::string FinishBoard(BoardSpec &b, const GpuProfile &profile) {
  const bool nv = b.vendor == GpuVendor::Nvidia;
  // Zero counts as not given here, so "vendor_id = 0" also ends up with the vendor's usual PCI id.
  if (b.vendorId == 0) b.vendorId = nv ? 0x10DE : 0x1002;
  if (!b.extDeviceIdSet) b.extDeviceId = b.deviceId;
  if (b.name.empty()) b.name = nv ? "Simulated NVIDIA GPU" : "Simulated AMD GPU";
  // After this a board has at least one level, here a fixed one of 1000 MHz GPU clock, 1500 MHz
  // memory clock and 1 volt.
  if (b.levels.empty()) {
    PerfLevelSpec l;
    l.gpuMinMhz = l.gpuMaxMhz = 1000;
    l.memoryMhz = 1500;
    l.volts = 1.0;
    b.levels.push_back(l);
  }
  // Defaults taken from other values are safe to copy only now: the section has been read to its
  // end, and global keys such as the common load are refused once a section has begun.
  if (!b.startTempSet) b.startTemp = b.idleTemp;
  if (!b.loadSet) b.load = profile.load;
  // The parser admits nothing below 0 for these, so a negative amount means the key was absent. A
  // board with 8192 MB gets 819.2 MB at idle and 4096 MB at full load.
  if (b.memoryUsedIdleMb < 0) b.memoryUsedIdleMb = b.memoryMb / 10.0;
  if (b.memoryUsedFullMb < 0) b.memoryUsedFullMb = b.memoryMb / 2.0;
  if (b.tempLimit <= b.idleTemp)
    return "temp_limit " + Num(b.tempLimit) + " must be above idle_temp " + Num(b.idleTemp);
  if (b.fanMinPercent > b.fanMaxPercent)
    return "fan_min " + Num(b.fanMinPercent) + " is above fan_max " + Num(b.fanMaxPercent);
  if (b.memoryUsedIdleMb > b.memoryMb || b.memoryUsedFullMb > b.memoryMb)
    return "memory_used is more than the memory (" + std::to_string(b.memoryMb) + " MB)";
  // A tdp of 0 switches this check off, so idle_power can be given without a tdp.
  if (b.idlePowerW > b.tdpW && b.tdpW > 0)
    return "idle_power " + Num(b.idlePowerW) + " is above tdp " + Num(b.tdpW);
  // Outputs count from 0, so a board with 2 outputs accepts 0 and 1. The message names the fault's
  // own line, and its opening "line " tells the caller not to add the section's.
  for (const FaultSpec &f : b.faults) {
    if (f.kind == FaultKind::Inactive && f.output >= b.outputs)
      return "line " + std::to_string(f.line) + ": inactive output " + std::to_string(f.output) +
             " but the board has " + std::to_string(b.outputs) + " output(s)";
  }
  return {};
}

}  // namespace

// Reads the text one line at a time, with p.board as the only sign of where it is: null while
// global keys are read, then the latest section. On failure it returns false with the first error
// in *error, if given, and *profile keeps its old contents; on success the finished profile is
// moved into it.
bool ParseGpuProfile(const std::string &text, GpuProfile *profile, std::string *error) {
  Parser p;
  std::vector<BoardSpec> boards;
  int nvCount = 0, amdCount = 0;
  std::istringstream in(text);
  std::string raw;
  auto fail = [&](const std::string &message) {
    if (error) *error = "line " + std::to_string(p.line) + ": " + message;
    return false;
  };
  // Closes the open section, if there is one. Its errors mostly come from several keys together,
  // so they are reported at the section header's line with the board's label; a message that
  // already starts with "line " passes unchanged.
  auto finish = [&]() -> bool {
    if (!p.board) return true;
    std::string e = FinishBoard(*p.board, p.profile);
    if (e.empty()) return true;
    if (error) {
      *error = e.compare(0, 5, "line ") == 0
                   ? e
                   : "line " + std::to_string(p.board->line) + ": board " +
                         Quote(p.board->label) + ": " + e;
    }
    return false;
  };
  // p.board points into this vector, and a reallocation would leave it dangling. Each of the two
  // vendors may have kMaxProfileBoards boards, so this capacity is never exceeded.
  p.profile.boards.reserve(2 * kMaxProfileBoards);
  while (std::getline(in, raw)) {
    // Counted before blank lines and comments are skipped, so the numbers in messages match those
    // of a text editor, starting at 1.
    ++p.line;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string line = Trim(raw);
    // Comments take a whole line. A # or ; further along belongs to the value.
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']') return fail("section header without ']'");
      const std::vector<std::string> w = Words(line.substr(1, line.size() - 2));
      if (w.empty() || w.size() > 2) return fail("a section is [nvidia <label>] or [amd <label>]");
      const std::string kind = Lower(w[0]);
      if (kind != "nvidia" && kind != "amd")
        return fail("unknown section " + Quote(w[0]) + " (nvidia or amd)");
      // The previous board must be finished while p.board still points to it. An error found here
      // therefore names the earlier section, not the header just read.
      if (!finish()) return false;
      BoardSpec b;
      b.vendor = kind == "nvidia" ? GpuVendor::Nvidia : GpuVendor::Amd;
      int &count = b.vendor == GpuVendor::Nvidia ? nvCount : amdCount;
      if (++count > kMaxProfileBoards)
        return fail("more than " + std::to_string(kMaxProfileBoards) + " " + kind + " boards");
      // The number counts all boards of the vendor so far, labelled or not: an unlabelled second
      // NVIDIA board is nvidia1 even if the first has a label.
      b.label = w.size() == 2 ? w[1] : kind + std::to_string(count - 1);
      b.line = p.line;
      p.profile.boards.push_back(b);
      p.board = &p.profile.boards.back();
      // Forgetting the keys lets each board set them again, and lets a board give its own `load`
      // after a global one.
      p.seen.clear();
      continue;
    }
    // The split is at the first equals sign, so a value may contain more of them.
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return fail("expected <key> = <value> or a [section]");
    const std::string key = Lower(Trim(line.substr(0, eq)));
    const std::string value = Trim(line.substr(eq + 1));
    const KeyDef *def = FindKey(key);
    if (!def) return fail("unknown key " + Quote(key));
    if (!p.board && !(def->scope & kGlobal))
      return fail(Quote(key) + " belongs in an [nvidia] or [amd] section");
    // Inside a section a key needs the bit of this board's vendor. Keys that are only global are
    // caught first, to give them a message that says where they belong.
    if (p.board) {
      const int vendorScope = p.board->vendor == GpuVendor::Nvidia ? kNv : kAmd;
      if (!(def->scope & kBoard)) return fail(Quote(key) + " belongs before the first board section");
      if (!(def->scope & vendorScope))
        return fail(Quote(key) + " applies to " +
                    (vendorScope == kNv ? "AMD" : "NVIDIA") + " boards only");
    }
    if (value.empty()) return fail(Quote(key) + " has no value");
    // Keys were lowered above, so "Bus" and "bus" count as the same key. The stored line lets the
    // message point to the first use.
    if (!def->repeats) {
      auto it = p.seen.find(key);
      if (it != p.seen.end())
        return fail(Quote(key) + " is already set on line " + std::to_string(it->second));
      p.seen[key] = p.line;
    }
    std::string e = def->apply(p, value);
    if (!e.empty()) return fail(key + ": " + e);
  }
  // No header follows the last section, so it is closed here; without this its defaults and checks
  // would be skipped.
  if (!finish()) return false;
  *profile = std::move(p.profile);
  return true;
}

bool LoadGpuProfileFile(const std::string &path, GpuProfile *profile, std::string *error) {
  // The path is UTF-8; Windows opens it through its wide form.
  std::wstring wide(path.size() + 1, L'\0');
  // The length -1 makes the call convert the terminating zero as well. UTF-16 never needs more
  // units than UTF-8 has bytes, so size() + 1 is enough room. A result of 0 means failure and is
  // reported like a file that cannot be opened.
  const int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0],
                                    static_cast<int>(wide.size()));
  std::FILE *file = n > 0 ? _wfopen(wide.c_str(), L"rb") : nullptr;
  if (!file) {
    if (error) *error = path + ": cannot be opened";
    return false;
  }
  std::string text;
  char buf[4096];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, got);
  std::fclose(file);
  std::string e;
  if (!ParseGpuProfile(text, profile, &e)) {
    if (error) *error = path + ": " + e;
    return false;
  }
  return true;
}

// Reads the hexadecimal digits as if they were decimal and stops at the first letter: 0x1002 gives
// 1002, while 0x10DE gives 10.
int AdlVendorNumber(std::uint32_t pciVendorId) {
  char hex[8];
  // The mask keeps the text to four digits, which fit the buffer with the terminator.
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(pciVendorId & 0xFFFF));
  int v = 0;
  for (const char *c = hex; *c && std::isdigit(static_cast<unsigned char>(*c)); ++c) v = v * 10 + (*c - '0');
  return v;
}

// A udid set in the profile is returned for every output alike. Otherwise the text is built from
// the ids, the bus and the output, so the outputs of one board differ.
std::string BoardUdid(const BoardSpec &board, int output) {
  if (!board.udid.empty()) return board.udid;
  char buf[128];
  // The subsystem device comes before its vendor. With vendor 0x1002, device 0x6798, subsystem
  // 0x3000 of 0x1002, revision 0, bus 1 and output 0 the result is
  // PCI_VEN_1002&DEV_6798&SUBSYS_30001002&REV_00_4&2A6B4F01&0&0001A; the final A is a literal
  // letter.
  std::snprintf(buf, sizeof buf, "PCI_VEN_%04X&DEV_%04X&SUBSYS_%04X%04X&REV_%02X_4&%X&0&%02X%02XA",
                static_cast<unsigned>(board.vendorId), static_cast<unsigned>(board.deviceId),
                static_cast<unsigned>(board.subsystemDeviceId),
                static_cast<unsigned>(board.subsystemVendorId), static_cast<unsigned>(board.revision),
                0x2A6B4F00u + static_cast<unsigned>(board.bus), static_cast<unsigned>(output),
                static_cast<unsigned>(board.bus));
  return buf;
}

}  // namespace gpu_sensors
