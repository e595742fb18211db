#pragma once

// The Thumbnail box of an item: a sunken box showing one picture file centred at its own size (a
// larger picture is cut at the edges, as a background would be). GUI thread only; owned by its
// parent. A file that cannot be read shows an empty box.
#include <QFrame>
#include <QImage>
#include <QString>

class ThumbnailBox : public QFrame {
    Q_OBJECT

public:
    explicit ThumbnailBox(QWidget* parent = nullptr);

    // An empty path clears the box.
    void showPicture(const QString& path);
    QString picturePath() const { return m_path; }
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    QImage m_picture;
};
