#pragma once
// Where programs find the tag library's shared module. Programs load the module instead of
// linking TagLib, so that the helper process can keep the library out of a program.
#include <QString>

namespace vc::taglib {

// The module's file name, as loaders look for it.
QString ModuleFileName();
// Where the build put the module (for programs run from the build tree); empty when unknown.
QString BuildTreeModulePath();

} // namespace vc::taglib
