#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// The file a printout to a PDF is written to, as the device the PDF writer writes through. Qt's own file
// device tells the PDF writer nothing of a full disk, so a printout could end "well" with its file empty or
// cut short; here the first call of the system that fails is kept, and the printout asks for it.
//
// The document is written to a new file beside the chosen one, which takes the chosen one's place only when
// the document is complete: a printout that fails leaves no file of its own, and a file of that name from
// before stays as it was. The new file keeps the permissions of the file it replaces; a file the user may
// not change is not replaced. A link chosen is written through, however many links it leads through; one
// whose links go round or end at nothing is refused.
class PdfFile : public QIODevice {
  public:
    explicit PdfFile(const QString& path);
    ~PdfFile() override;

    const QString& path() const { return path_; }
    // Creates the new file and opens the device on it; false on a failure.
    bool start();
    // Writes what is left, makes it durable and puts the new file in the chosen one's place; false on a
    // failure, after which nothing of the document is left.
    bool commit();
    // Removes the new file, whatever was written to it.
    void discard();
    // The first failure, as the number a printout shows (PrintErrNo); 0 for none.
    int failure() const;

    bool isSequential() const override { return true; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

  private:
    bool writeBuffer();
    void keep(int error);

    QString path_;       // the file chosen
    QString target_;     // the file that takes the document: the chosen one, or the file its links lead to
    QByteArray written_; // the new file's name, while it exists
    int fd_ = -1;
    int error_ = 0;           // the errno of the first failure
    bool brokenLink_ = false; // the file chosen is a link that leads to no file
    QByteArray buffer_;
};
