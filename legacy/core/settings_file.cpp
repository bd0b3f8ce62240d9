// startup_options.xml: read with irrXML, written piece by piece.

#include "run_options.h"

#include "app_log.h"

#include <irrXML.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using irr::io::IrrXMLReader;

// Reads attribute `key` as a number as far as it goes (0 when nothing can be
// read). False when the attribute is absent.
bool ReadNumber(IrrXMLReader &xml, const char *key, long long *value) {
  const char *text = xml.getAttributeValue(key);
  if (text == nullptr)
    return false;
  *value = ParseIntPrefix(text);
  return true;
}

// An int attribute taken as it stands.
void ReadInt(IrrXMLReader &xml, const char *key, int *field) {
  long long value;
  if (ReadNumber(xml, key, &value) && value >= INT32_MIN && value <= INT32_MAX)
    *field = static_cast<int>(value);
}

// An int attribute taken only when `valid` accepts it.
void ReadCheckedInt(IrrXMLReader &xml, const char *key, int *field, bool (*valid)(long long)) {
  long long value;
  if (ReadNumber(xml, key, &value) && valid(value))
    *field = static_cast<int>(value);
}

// A flag set exactly when the value reads as 1.
void ReadFlagIfOne(IrrXMLReader &xml, const char *key, OptionFlag *field) {
  long long value;
  if (ReadNumber(xml, key, &value))
    *field = value == 1 ? 1 : 0;
}

// A flag that takes its number: any non-zero value switches it on (a byte
// would turn 256 into 0).
void ReadFlag(IrrXMLReader &xml, const char *key, OptionFlag *field) {
  long long value;
  if (ReadNumber(xml, key, &value))
    *field = value != 0 ? 1 : 0;
}

bool IsKnownApiValue(long long api) {
  return api >= INT32_MIN && api <= INT32_MAX && IsKnownApi3d(static_cast<int>(api));
}

// The score server's settings, each taken only when valid.
void ReadScoreServer(IrrXMLReader &xml, ScoreServer &server) {
  const char *scheme = xml.getAttributeValue("score_server_scheme");
  if (IsValidScoreServerScheme(scheme))
    server.scheme = scheme;
  const char *host = xml.getAttributeValue("score_server_host");
  if (IsValidScoreServerHost(host))
    server.host = host;
  ReadCheckedInt(xml, "score_server_port", &server.port, IsValidScoreServerPort);
  ReadCheckedInt(xml, "score_server_key", &server.key, IsValidScrambleKey);
}

void ApplySettingsElement(IrrXMLReader &xml, StartupOptions &o) {
  ReadCheckedInt(xml, "api3d", &o.api3d, IsKnownApiValue);
  ReadInt(xml, "display_gui", &o.display_gui);
  ReadInt(xml, "display_menu_bar", &o.display_menu_bar);
  ReadInt(xml, "display_score", &o.display_score);
  ReadInt(xml, "display_version", &o.display_version);
  ReadCheckedInt(xml, "width", &o.width, IsValidWindowSize);
  ReadCheckedInt(xml, "height", &o.height, IsValidWindowSize);
  ReadFlagIfOne(xml, "custom_viewport_size", &o.custom_viewport_size);
  if (const char *aa = xml.getAttributeValue("aa_mode"))
    CopyUtf8Bounded(o.aa_mode, kAaModeSize, aa);
  ReadInt(xml, "fullscreen", &o.fullscreen);
  if (const char *mode = xml.getAttributeValue("run_mode"))
    o.run_mode = std::strcmp(mode, "BENCHMARK") == 0 ? kRunModeBenchmark : kRunModeStability;
  ReadFlagIfOne(xml, "time_based_benchmark", &o.time_based_benchmark);
  ReadCheckedInt(xml, "max_time", &o.max_time, IsValidDuration);
  ReadCheckedInt(xml, "max_frames", &o.max_frames, IsValidDuration);
  ReadFlagIfOne(xml, "xtreme_burn_in", &o.xtreme_burn_in_file);
  ReadFlag(xml, "log_temperature", &o.log_temperature);
  ReadFlag(xml, "log_score", &o.log_score);
  ReadFlagIfOne(xml, "enable_unlock_power_draw", &o.enable_unlock_power_draw);
  if (const char *name = xml.getAttributeValue("furry_object")) {
    if (const int object = FurryObjectFromName(name))
      o.furry_object = object;
  }
  ReadFlag(xml, "render_post_fx", &o.render_post_fx);
  ReadFlag(xml, "render_temp_graphs", &o.render_temp_graphs);
  ReadFlag(xml, "render_vexa_logo", &o.render_vexa_logo);
  ReadFlag(xml, "render_e_logo", &o.render_e_logo);
  ReadFlag(xml, "render_gpu_monitor", &o.render_gpu_monitor);
  ReadFlag(xml, "render_general_indicators", &o.render_general_indicators);
  ReadFlag(xml, "enable_vt_osd_fix", &o.enable_vt_osd_fix);
  ReadCheckedInt(xml, "tone_down_delay_ms", &o.tone_down_delay_ms, IsValidToneDownDelay);
  ReadCheckedInt(xml, "fullscreen_frequency_hz", &o.fullscreen_frequency_hz, IsValidFrequency);
  ReadFlag(xml, "enable_zelbench_music", &o.enable_zelbench_music);
  ReadFlag(xml, "enable_gpu_physx", &o.enable_gpu_physx);
  if (const char *path = xml.getAttributeValue("fur_custom_diffuse_map"))
    CopyUtf8Bounded(o.fur_custom_diffuse_map, kFurMapPathSize, path);
  if (const char *path = xml.getAttributeValue("fur_custom_bkg_map"))
    CopyUtf8Bounded(o.fur_custom_bkg_map, kFurMapPathSize, path);
  if (const char *email = xml.getAttributeValue("submit_score_user_email"))
    o.submit_score_user_email = email;
  ReadScoreServer(xml, o.score_server);
}

void AppendAttribute(std::string &out, const char *key, const char *value) {
  out += "\n\t\t";
  out += key;
  out += "=\"";
  out += EscapeXmlAttribute(value);
  out += '"';
}

void AppendAttribute(std::string &out, const char *key, long long value) {
  char number[32];
  std::snprintf(number, sizeof number, "%lld", value);
  AppendAttribute(out, key, number);
}

int Bit(OptionFlag flag) { return flag ? 1 : 0; }

// irrXML's notion of white space between a tag's name and its attributes.
bool IsXmlWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Hands irrXML a text already in memory.
class TextReadCallBack : public irr::io::IFileReadCallBack {
public:
  explicit TextReadCallBack(const std::string &text) : text_(text) {}
  int read(void *buffer, int sizeToRead) override {
    const size_t count = std::min(text_.size() - offset_, static_cast<size_t>(std::max(sizeToRead, 0)));
    std::memcpy(buffer, text_.data() + offset_, count);
    offset_ += count;
    return static_cast<int>(count);
  }
  long getSize() const override { return static_cast<long>(text_.size()); }

private:
  const std::string &text_;
  size_t offset_ = 0;
};

}  // namespace

bool IsReadableSettingsText(const char *text) {
  // Walks the markup step for step as irrXML does. irrXML looks for the end
  // of a tag, a comment or a processing instruction without checking for the
  // end of its text, so anything left open here would run it past the
  // buffer: for ever (a comment counts '<' against '>') or into a crash.
  // Open CDATA sections and attribute values it survives, but a file cut
  // off inside one is not a settings file either.
  const char *p = text;
  for (;;) {
    p = std::strchr(p, '<');
    if (p == nullptr)
      return true;
    ++p;
    if (*p == '/' || *p == '?') {
      p = std::strchr(p, '>');
      if (p == nullptr)
        return false;
      ++p;
      continue;
    }
    if (*p == '!' && p[1] == '[') {
      // "<![CDATA[": irrXML skips eight characters, then looks for "]]>".
      for (int i = 1; i <= 8; ++i)
        if (p[i] == '\0')
          return false;
      const char *end = std::strstr(p + 6, "]]>");
      if (end == nullptr)
        return false;
      p = end + 3;
      continue;
    }
    if (*p == '!') {
      // A comment ends at the '>' that balances every '<' inside it; irrXML
      // then takes its text as what lies between "<!--" and "-->", which
      // needs at least five characters after the '!'.
      const char *begin = ++p;
      for (int depth = 1; depth > 0; ++p) {
        if (*p == '\0')
          return false;
        if (*p == '>')
          --depth;
        else if (*p == '<')
          ++depth;
      }
      if (p - begin < 5)
        return false;
      continue;
    }
    // An element: its name runs to white space or '>'; an attribute's name
    // runs to white space or '=' (not '>'), then irrXML skips one character
    // and reads a quoted value.
    while (*p != '>' && !IsXmlWhite(*p)) {
      if (*p == '\0')
        return false;
      ++p;
    }
    while (*p != '>') {
      if (IsXmlWhite(*p)) {
        ++p;
      } else if (*p == '/') {
        // irrXML steps over the character after the '/' unseen.
        if (*++p == '\0')
          return false;
        break;
      } else {
        while (!IsXmlWhite(*p) && *p != '=') {
          if (*p == '\0')
            return false;
          ++p;
        }
        ++p;
        p = std::strpbrk(p, "\"'");
        if (p == nullptr)
          return false;
        p = std::strchr(p + 1, *p);
        if (p == nullptr)
          return false;
        ++p;
      }
    }
    ++p;
  }
}

int ReadStartupOptionsText(std::string text, StartupOptions &options) {
  // irrXML reads a file only as far as its first NUL; a UTF-16 or UTF-32
  // byte-order mark would make it convert the text, which the walk above
  // does not follow. The settings file is ASCII or UTF-8.
  text.resize(std::strlen(text.c_str()));
  const bool wideText = text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') ||
                                             (text[0] == '\xFE' && text[1] == '\xFF'));
  if (wideText || !IsReadableSettingsText(text.c_str()))
    return 0;
  TextReadCallBack source(text);
  std::unique_ptr<IrrXMLReader> xml(irr::io::createIrrXMLReader(&source));
  if (!xml)
    return 0;
  while (xml->read()) {
    if (xml->getNodeType() == irr::io::EXN_ELEMENT && std::strcmp(xml->getNodeName(), "settings") == 0)
      ApplySettingsElement(*xml, options);
  }
  return 1;
}

int ReadStartupOptions(const char *path, StartupOptions &options) {
  if (path == nullptr)
    return 0;
  FILE *file = std::fopen(path, "rb");
  if (file == nullptr)
    return 0;
  std::string text;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    text.append(chunk, got);
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (readError || !ReadStartupOptionsText(std::move(text), options)) {
    WriteLog(&g_appLog, "Settings file %s could not be read: default settings used.", path);
    return 0;
  }
  return 1;
}

std::string FormatStartupOptions(const StartupOptions &o) {
  std::string out;
  out += "<?xml version=\"1.0\"?>";
  out += "\n<emberon>";
  out += "\n\t<!--\n\trun_mode: \"BENCHMARK\" or \"STABILITY_TEST\".\n\tmax_time: in milliseconds."
         "\n\tmax_frames: 0 means not used.\n\t-->";
  out += "\n\t<settings ";
  AppendAttribute(out, "api3d", o.api3d);
  AppendAttribute(out, "display_gui", o.display_gui);
  AppendAttribute(out, "display_menu_bar", o.display_menu_bar);
  AppendAttribute(out, "display_score", o.display_score);
  AppendAttribute(out, "display_version", o.display_version);
  AppendAttribute(out, "width", o.width);
  AppendAttribute(out, "height", o.height);
  AppendAttribute(out, "custom_viewport_size", Bit(o.custom_viewport_size));
  AppendAttribute(out, "aa_mode", o.aa_mode);
  AppendAttribute(out, "fullscreen", o.fullscreen);
  AppendAttribute(out, "run_mode", o.run_mode == kRunModeBenchmark ? "BENCHMARK" : "STABILITY_TEST");
  AppendAttribute(out, "time_based_benchmark", Bit(o.time_based_benchmark));
  AppendAttribute(out, "max_time", o.max_time);
  AppendAttribute(out, "max_frames", o.max_frames);
  AppendAttribute(out, "xtreme_burn_in", Bit(o.xtreme_burn_in_file));
  AppendAttribute(out, "log_temperature", Bit(o.log_temperature));
  AppendAttribute(out, "log_score", Bit(o.log_score));
  AppendAttribute(out, "enable_unlock_power_draw", Bit(o.enable_unlock_power_draw));
  const char *furry = FurryObjectName(o.furry_object);
  AppendAttribute(out, "furry_object", furry ? furry : FurryObjectName(kFurryVexa));
  AppendAttribute(out, "render_post_fx", Bit(o.render_post_fx));
  AppendAttribute(out, "render_temp_graphs", Bit(o.render_temp_graphs));
  AppendAttribute(out, "render_vexa_logo", Bit(o.render_vexa_logo));
  AppendAttribute(out, "render_e_logo", Bit(o.render_e_logo));
  AppendAttribute(out, "render_gpu_monitor", Bit(o.render_gpu_monitor));
  AppendAttribute(out, "render_general_indicators", Bit(o.render_general_indicators));
  AppendAttribute(out, "enable_vt_osd_fix", Bit(o.enable_vt_osd_fix));
  AppendAttribute(out, "tone_down_delay_ms", o.tone_down_delay_ms);
  AppendAttribute(out, "fullscreen_frequency_hz", o.fullscreen_frequency_hz);
  AppendAttribute(out, "enable_zelbench_music", Bit(o.enable_zelbench_music));
  AppendAttribute(out, "enable_gpu_physx", Bit(o.enable_gpu_physx));
  AppendAttribute(out, "fur_custom_diffuse_map", o.fur_custom_diffuse_map);
  AppendAttribute(out, "fur_custom_bkg_map", o.fur_custom_bkg_map);
  AppendAttribute(out, "submit_score_user_email", o.submit_score_user_email.c_str());
  const ScoreServer defaults;
  const ScoreServer &server = o.score_server;
  if (server.scheme != defaults.scheme || server.host != defaults.host || server.port != defaults.port ||
      server.key != defaults.key) {
    AppendAttribute(out, "score_server_scheme", server.scheme.c_str());
    AppendAttribute(out, "score_server_host", server.host.c_str());
    AppendAttribute(out, "score_server_port", server.port);
    AppendAttribute(out, "score_server_key", server.key);
  }
  out += "\n\t/>";
  out += "\n</emberon>";
  return out;
}

bool WriteStartupOptions(const char *path, const StartupOptions &options) {
  if (path == nullptr)
    return false;
  // Text mode: each "\n" becomes CR LF.
  FILE *file = std::fopen(path, "w");
  if (file == nullptr)
    return false;
  const std::string text = FormatStartupOptions(options);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}
