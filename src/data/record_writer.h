#pragma once

#include <QString>
#include <array>

class DataForm;

// The field table handed to the record writer: rows 0 to 100 of (column name, value).
using TablaCampos = std::array<std::array<QString, 2>, 101>;

// What a write or a removal did: the one value its caller gets back and reports. A failure carries the
// number of the error that stopped it. A write's row can be stored although the write failed (the refresh
// after it), and then the caller counts it; a removal that found no current record removed nothing without
// failing (the caller says so).
struct WriteOutcome {
    bool failed = false;
    int error = 0;
    bool stored = false;   // a write: its row is in the table
    bool noRecord = false; // a removal: the data control stood on no record

    // A step around a write that could not be done (a read before it, a transaction), with its number.
    static WriteOutcome failure(int error) { return {true, error, false, false}; }
};

namespace RecordWriter {
// Writes rows 0 to NumCampos - 1 of Campos through data control Indice of form: a new row when the set
// is empty or Modo is not 0, the current row otherwise; then reads the set again. NumCampos outside
// 0..100 writes nothing and reports nothing.
WriteOutcome write(DataForm& form, int Indice, int NumCampos, int Modo, const TablaCampos& Campos);
// Deletes the current row of data control Indice of form and moves to the next.
WriteOutcome remove(DataForm& form, int Indice);
} // namespace RecordWriter
