/*
 * Rethrows the captured exception to sort it by type; Exception derives from std::exception, so
 * its clause comes first.
 */
#include "core/exception.h"

QString DescribeException(const std::exception_ptr &E)
{
    try {
        std::rethrow_exception(E);
    } catch (const Exception &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}
