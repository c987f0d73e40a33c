// Drops as another program makes them: text/uri-list data of local-file
// URIs, sent as the drag events Qt delivers for a drag from outside.
#ifndef QUORVANE_TESTS_SUPPORT_DROP_H
#define QUORVANE_TESTS_SUPPORT_DROP_H

#include <memory>

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QWidget>

namespace quorvane {

// The file:// URI a file manager puts in text/uri-list for `path`, given in
// file-system bytes: ASCII letters, digits and -._~!'()*/&=:@+$, as they are,
// every other byte (space, '%', '#', '?', non-ASCII, bytes that are not
// UTF-8) as %XX with upper-case hex.
[[nodiscard]] QByteArray FileUri(const QByteArray& path);

// Drag data holding text/uri-list of `uris`, each line ended by CR LF.
[[nodiscard]] std::unique_ptr<QMimeData> UriList(const QList<QByteArray>& uris);

struct DropOutcome {
  bool entered;  // the drag's enter was accepted
  bool dropped;  // the drop was accepted
  Qt::DropAction action;
};

// Drags `data` onto `target` (a scroll area's viewport when it has one):
// enter, move, drop, all at one point. The drop is sent even when the enter
// was refused, so a refusing control is also shown to ignore the drop.
DropOutcome SendDrop(QWidget* target, const QMimeData& data,
                     Qt::DropActions offered = Qt::CopyAction |
                                               Qt::MoveAction | Qt::LinkAction,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// SendDrop of UriList(uris), offering copy and move as a file manager does;
// whether the drop was taken.
bool DropUris(QWidget* target, const QList<QByteArray>& uris);

}  // namespace quorvane

#endif
