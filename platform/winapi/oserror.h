#pragma once
// The last operating-system error of the calling thread and its text.
#include <QString>

namespace vc {

// The error number the last failed system call of this thread left (errno).
int GetLastOSError();
void SetLastOSError(int ACode);
// The system's message for an error number ("No such file or directory").
QString SysErrorMessage(int ACode);

} // namespace vc
