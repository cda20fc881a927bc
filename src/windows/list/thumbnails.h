#pragma once

// Thumbnails of the List - Print windows: a record's picture fitted into a square of a given side,
// decoded at the size it is shown on threads of their own and kept in a cache of bounded size.
//
// The fitted size is the picture loader's (fitPicture in pictures/picture_loader.h): a picture at least
// as wide as high gets the square's side as width and a height in proportion, a taller one the side as
// height (a picture's natural size counts 15 twips a pixel). Files are read by the guarded picture reader
// (pictures/picture_file.h): a file that is missing, empty, not a picture, no regular file, whose decode
// makes more than the reader's MaxPixels pixels, or whose decode would hold more than its MaxDecodeBytes
// gives no thumbnail. Cached thumbnails are found again by path, side, and the file's size and time of
// change, so a replaced file is read afresh.
//
// A scan of a hundred million pixels takes a good part of a second to decode, so the window never waits
// for one: request() answers at once from the cache, or with no thumbnail when there is nothing to read
// (no path, no regular file, an empty file), and otherwise queues the decode and answers Pending. The
// decodes run on a pool of a thread a core but one, which stays the window's. A decode starts as it is
// queued, but while a page is laid out (hold()): then the page's decodes start together once the window has
// painted the page, so that their start (the pool's threads woken, the readers taken and set decoding) takes
// no processor time from the window while it shows the page. When a decode is done its
// outcome goes into the cache and the callback set with onReady() is called on the window's thread with
// the request's key. A picture asked for again while it is pending is decoded once. dropQueued()
// forgets the decodes that have not started (the window now shows another page); those under way finish
// into the cache. dropAll() (its window closes) and the cache's end drop the decodes queued and end those
// under way at once, their readers killed: what they would have given is not kept, and a picture asked for
// again is decoded again. The picture reader keeps the memory of decodes side by side in bounds (each
// holds the share of the allowance its decode is reckoned to take).

#include "pictures/picture_file.h"

#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>

struct Thumbnail {
    QImage image; // decoded at the shown size
    double width; // twips
    double height;
};

// What a thumbnail shows while its picture is decoded.
const QImage& thumbnailPlaceholder();

class ThumbnailCache {
  public:
    enum class Status { Ready, None, Pending };
    struct Answer {
        Status status;
        Thumbnail thumbnail; // when Ready
        QString key;         // when Pending: the key onReady() will be called with
    };
    using ReadyCallback = std::function<void(const QString& key, const std::optional<Thumbnail>& thumbnail)>;

    explicit ThumbnailCache(std::size_t budgetBytes = 32u << 20);
    // Ends the decodes under way, and waits the moment they take to end; the queued ones are dropped.
    ~ThumbnailCache();
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    Answer request(const QString& path, double side);
    void onReady(ReadyCallback callback) { ready_ = std::move(callback); }
    // While a page is laid out: the decodes request() queues from now on wait, and start together once
    // startAfterRepaints() is called and the window's thread has done the repaints asked for before it.
    void hold();
    void startAfterRepaints();
    void dropQueued();
    void dropAll();

    // Nothing queued and nothing under way.
    bool idle() const { return pending_.isEmpty(); }
    std::size_t bytes() const { return bytes_; }
    std::size_t count() const { return entries_.size(); }
    // Decodes done since the cache was made (for tests and the benchmark).
    int decodes() const { return decodes_; }

  private:
    struct Entry {
        QString key;
        std::optional<Thumbnail> thumbnail;
    };
    struct Job {
        QString key, path;
        double side;
        std::shared_ptr<PictureFile::Stop> stop; // told when the job is dropped under way
    };
    struct Queue;
    static std::optional<Thumbnail> decode(const QString& path, double side, std::atomic<int>& decodes,
                                           const PictureFile::Stop& stop);
    void finished(const QString& key, const std::optional<Thumbnail>& thumbnail);
    // Starts a task for each job queued that has none (the readers told how many pictures come at once).
    void startQueued();
    // Starts the decodes held, when the event posted to it behind the repaints comes.
    class Release : public QObject {
      public:
        explicit Release(ThumbnailCache& cache) : cache_(cache) {}
        bool event(QEvent* event) override;

      private:
        ThumbnailCache& cache_;
    };

    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::atomic<int> decodes_ = 0;
    std::list<Entry> entries_; // most recently used first
    std::unordered_map<QString, std::list<Entry>::iterator> index_;
    QSet<QString> pending_; // queued or under way
    int unstarted_ = 0;     // jobs queued whose tasks are not started yet
    bool held_ = false, startPosted_ = false;
    ReadyCallback ready_;
    std::shared_ptr<Queue> queue_;
    // Posted outcomes are delivered through it on the window's thread, and dropped when it goes.
    QObject receiver_;
    Release release_{*this};
    // Told when the decodes under way are dropped, and the cache ends: they end. The jobs queued after are
    // given another.
    std::shared_ptr<PictureFile::Stop> stop_ = std::make_shared<PictureFile::Stop>();
    // Last: it is destroyed first, waiting for the decodes under way.
    QThreadPool pool_;
};
