/*
 * Supplies the module's file name and its build-tree path, which stays empty unless the build
 * defines VC_TAGLIB_MODULE_PATH.
 */
#include "platform/taglib/tl_module.h"

#ifndef VC_TAGLIB_MODULE_PATH
#define VC_TAGLIB_MODULE_PATH ""
#endif

namespace vc::taglib {

QString ModuleFileName()
{
    return QStringLiteral("libvellacast_taglib.so");
}

QString BuildTreeModulePath()
{
    return QString::fromUtf8(VC_TAGLIB_MODULE_PATH);
}

} // namespace vc::taglib
