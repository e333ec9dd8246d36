#pragma once

class QListWidget;
class QPushButton;

namespace nimbrel {

// A list the user picks one row of. Its first row starts selected for real (not only drawn as
// the current row) unless preselectFirst is false, and ok is enabled only while a row is
// selected, so OK never hands back an empty choice. Call once the list is filled.
void requireListChoice(QListWidget* list, QPushButton* ok, bool preselectFirst = true);

}  // namespace nimbrel
