#pragma once

#include <QByteArray>
#include <QString>

namespace nimbrel {

// The remailer data as pinging services publish it, turned into the layouts of the program's
// own files: the capability list becomes RMINFO.TXT, the statistics table CPMAILERS.TXT.

struct ConvertedFile {
    QByteArray content;  // the file's bytes, lines ending in CRLF; empty when error is set
    QString error;       // why the text could not be read; "" on success
    int count = 0;       // the remailers (or capability lines) it holds
    int skipped = 0;     // statistics rows left out because their address does not fit
};

// Every `$remailer{"name"} = "<address> keywords";` line of the text, in order, behind one
// heading line. Other lines are ignored; a $remailer line of another shape, or none at all, is
// an error.
ConvertedFile ConvertCapabilityList(const QByteArray& published);

// The table that follows "Last update: " and the heading line with "latency" and "uptime":
// one row per remailer (name, address, history, latency, up time) up to the first blank line.
// The date becomes the date line; each row is laid out in the fixed columns of CPMAILERS.TXT.
// A row of another shape, a missing date or heading, or no row at all is an error. A row whose
// address is wider than the address column is skipped, since it could not be read back whole.
ConvertedFile ConvertStatisticsTable(const QByteArray& published);

// The width of CPMAILERS.TXT's address column.
inline constexpr int AddressColumnWidth = 33;

// A remailer entry (the address column, then the 16 characters of statistics) in characters:
// the latency right-aligned in the 8 after the address, a blank, the up time right-aligned in
// the last 7.
inline constexpr int LatencyColumnWidth = 8;
inline constexpr int UpTimeColumnWidth = 7;
inline constexpr int LatencyColumn = AddressColumnWidth;
inline constexpr int UpTimeColumn = LatencyColumn + LatencyColumnWidth + 1;
inline constexpr int EntryWidth = UpTimeColumn + UpTimeColumnWidth;

}  // namespace nimbrel
