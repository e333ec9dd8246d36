#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace nimbrel {

// The remailer data as pinging services publish it, turned into the layouts of the program's
// own files: the capability list becomes RMINFO.TXT, the statistics table CPMAILERS.TXT.

struct ConvertedFile {
    // How many numbers of skipped lines are kept for the report.
    static constexpr int ShownSkippedLines = 5;

    QByteArray content;       // the file's bytes, lines ending in CRLF; empty when error is set
    QString error;            // why the text could not be read; "" on success
    int count = 0;            // the remailers (or capability lines) it holds
    int skipped = 0;          // lines left out because they could not be read
    QList<int> skippedLines;  // the first of them, numbered from 1 in the published text
    int tooWide = 0;          // statistics rows left out because their address does not fit
};

// Every `$remailer{"name"} = "<address> keywords";` line of the text, in order, behind one
// heading line, written in that form (single quotes and a missing semicolon are read too).
// Other lines are ignored; a $remailer line that cannot be read, or that holds anything but
// printable ASCII, is skipped. No readable $remailer line at all is an error.
ConvertedFile ConvertCapabilityList(const QByteArray& published);

// The table that follows "Last update: " and the heading line with "latency" and "uptime":
// one row per remailer (name, address, history, latency, up time) up to the first blank line.
// The date becomes the date line; each row is laid out in the fixed columns of CPMAILERS.TXT,
// its latency as H:MM:SS (also from minutes and seconds, or seconds alone) and its history with
// its blanks where they stand. A row that cannot be read, or that holds anything but printable
// ASCII, is skipped; a row whose address is wider than the address column is left out, since it
// could not be read back whole. A missing date or heading, or no readable row, is an error.
ConvertedFile ConvertStatisticsTable(const QByteArray& published);

// " (lines 38, 41)": the skipped lines for a report; "" when none was skipped.
QString SkippedLinesText(const ConvertedFile& file);

// The width of CPMAILERS.TXT's address column.
inline constexpr int AddressColumnWidth = 33;

// A remailer entry (the address column, then the 16 characters of statistics) in characters:
// the latency right-aligned in the 8 after the address, a blank, the up time right-aligned in
// the last 7.
inline constexpr int LatencyColumnWidth = 8;
// The history column of the statistics table: one mark a day, a blank where there is none.
inline constexpr int HistoryWidth = 12;
inline constexpr int UpTimeColumnWidth = 7;
inline constexpr int LatencyColumn = AddressColumnWidth;
inline constexpr int UpTimeColumn = LatencyColumn + LatencyColumnWidth + 1;
inline constexpr int EntryWidth = UpTimeColumn + UpTimeColumnWidth;

}  // namespace nimbrel
