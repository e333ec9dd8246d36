#pragma once

#include <QIcon>

namespace nimbrel {

// The program's own icon for its windows and the desktop's task list: a sealed envelope, drawn
// at the usual icon sizes so no image file has to be found at run time.
QIcon ProgramIcon();

}  // namespace nimbrel
