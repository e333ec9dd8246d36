#pragma once

#include <QIcon>

namespace nimbrel {

// Nimbrel's own icon in every size it is drawn in, for the windows' title bars and task lists.
QIcon programIcon();

}  // namespace nimbrel
