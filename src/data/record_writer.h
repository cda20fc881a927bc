#pragma once

#include <QString>
#include <array>

class DataForm;

// The field table handed to the record writer: rows 0 to 100 of (column name, value).
using TablaCampos = std::array<std::array<QString, 2>, 101>;

// What a write did: whether it failed and with which error number, and whether the row was stored. A
// failure after the row was stored (the final refresh) is still a failure, and the caller must count
// the row.
struct WriteOutcome {
    bool failed = false;
    int error = 0;
    bool stored = false;
};

// What a removal did: whether it failed and with which error number, or that the data control stood on
// no record, so nothing was removed.
struct RemoveOutcome {
    bool failed = false;
    int error = 0;
    bool noRecord = false;
};

namespace RecordWriter {
// Writes rows 0 to NumCampos - 1 of Campos through data control Indice of form: a new row when the set
// is empty or Modo is not 0, the current row otherwise; then reads the set again. NumCampos outside
// 0..100 writes nothing and reports nothing.
WriteOutcome write(DataForm& form, int Indice, int NumCampos, int Modo, const TablaCampos& Campos);
// Deletes the current row of data control Indice of form and moves to the next.
RemoveOutcome remove(DataForm& form, int Indice);
} // namespace RecordWriter
