#pragma once

#include <initializer_list>

class QHBoxLayout;
class QWidget;

namespace nimbrel {

// The row of buttons under a dialog: the ones that act on its contents at the left, the ones
// that close it at the right.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> left, std::initializer_list<QWidget*> right);

}  // namespace nimbrel
