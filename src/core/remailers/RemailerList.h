#pragma once

#include <QString>

namespace nimbrel {

class Prompts;
struct AppState;

// The remailer statistics list CPMAILERS.TXT and the capability lines RMINFO.TXT, both in the
// program directory.

// One list entry from a statistics line: the 33-character address column from column 10, then
// the 16 characters of latency and up time from column 56 (shorter lines give shorter pieces).
QString RemailerEntry(const QString& line);

// Reads CPMAILERS.TXT: the date line into Label9, every line after the two heading lines as an
// entry into List1. Throws RuntimeFailure when the file is missing or has fewer than three lines.
void LoadRemailerList(AppState& state);

// Reads RMINFO.TXT: every line after the first into RemailerCaps, their number into
// RemailerCapsCount. Throws RuntimeFailure when the file is missing or empty.
void LoadRemailerCaps(AppState& state);

// The text of the "?" box: the date line and what the columns mean.
QString RemailerInfoText(const AppState& state);
// Shows that text (information icon, OK, title "Remailer Info").
void ShowRemailerInfo(const AppState& state, Prompts& prompts);

}  // namespace nimbrel
