#pragma once

// Pictures read ahead of the box they are loaded into, for work that loads many one after another in an order
// it knows (a printed list): each is read as CargaImagen reads it (picture_loader.h), on a thread of its own
// and so on the readers side by side, within the allowance, while the work goes on; the work then loads
// each into its box, waiting only for those not read yet. At most `most` pictures are being read or held at
// once. When it goes, the reads under way are told to stop (PictureFile::Stop: their readers are killed) and
// what was read and not loaded is dropped.

#include "picture_file.h"
#include "picture_loader.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class PictureBox;

class PicturesAhead {
  public:
    // Reads for a box of AltoMax x AnchoMax twips, detail times the screen's pixels, at most `most` at once.
    PicturesAhead(int AltoMax, int AnchoMax, double detail, std::size_t most);
    ~PicturesAhead();
    PicturesAhead(const PicturesAhead&) = delete;
    PicturesAhead& operator=(const PicturesAhead&) = delete;

    // A picture asked for, being read or held until it is loaded.
    using Ticket = std::uint64_t;

    // Whether `most` pictures are being read or held: none is asked for until one is loaded.
    bool full() const;

    // Starts reading the picture in the file at path (when full, it waits to start until one is loaded).
    Ticket ask(const QString& path);

    // Loads the picture asked for by ticket into Imagen as CargaImagen loads it (FileName, the file's path,
    // emptied when it cannot be shown), once it is read; meanwhile, whileWaiting is called every few
    // milliseconds.
    void load(Ticket ticket, PictureBox& Imagen, QString& FileName,
              const std::function<void()>& whileWaiting);

  private:
    struct State;
    void start(Ticket ticket, const QString& path);

    const int AltoMax_, AnchoMax_;
    const double detail_;
    const std::size_t most_;
    std::shared_ptr<State> state_;
};
