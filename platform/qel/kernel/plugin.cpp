// The plug-in base and the physics interface's constructor.

#include "qel3d_physx.h"
#include "qel3d_plugin.h"
#include "text_fields.h"

namespace qel3d {

// Holds the identity that a plug-in reports to its host: bounded texts, a three-part version, a
// type and the kernel log pointer. A new plug-in starts with empty texts, version 0.0.0, unknown
// type and no log, and derived classes fill these in through the setters. The startup and shutdown
// defined here do nothing and report success.
Plugin::Plugin() : version_{0, 0, 0}, type_(kPluginTypeUnknown), kernel_log_(nullptr) {
  name_[0] = description_[0] = author_[0] = build_info_[0] = '\0';
}

Plugin::~Plugin() = default;

bool Plugin::startup() { return true; }
bool Plugin::shutdown() { return true; }

// The texts are copied into arrays inside the object, so the pointers from the getters stay valid
// as long as the plug-in does.
void Plugin::set_name(const char *name) { CopyUtf8Bounded(name_, sizeof name_, name); }
void Plugin::set_description(const char *description) {
  CopyUtf8Bounded(description_, sizeof description_, description);
}
void Plugin::set_author(const char *author) { CopyUtf8Bounded(author_, sizeof author_, author); }
void Plugin::set_build_info(const char *info) { CopyUtf8Bounded(build_info_, sizeof build_info_, info); }

void Plugin::set_version(int major, int minor, int patch) {
  version_[0] = major;
  version_[1] = minor;
  version_[2] = patch;
}

void Plugin::set_type(int type) { type_ = type; }

const char *Plugin::get_name() const { return name_; }
const char *Plugin::get_description() const { return description_; }
const char *Plugin::get_author() const { return author_; }
const char *Plugin::get_build_info() const { return build_info_; }
int Plugin::get_type() const { return type_; }

// Each output pointer may be null when the caller does not need that part.
void Plugin::get_version(int *major, int *minor, int *patch) const {
  if (major)
    *major = version_[0];
  if (minor)
    *minor = version_[1];
  if (patch)
    *patch = version_[2];
}

Log *Plugin::get_kernel_log_ptr() const { return kernel_log_; }
void Plugin::set_kernel_log_ptr(Log *log) { kernel_log_ = log; }

PhysX::PhysX() { set_type(kPluginTypePhysics); }
PhysX::~PhysX() = default;

}  // namespace qel3d
