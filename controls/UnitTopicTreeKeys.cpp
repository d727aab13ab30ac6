/*
 * An event filter, owned by the tree, that turns Space, Return or Enter pressed with no modifier
 * or only the keypad one into a call of the given function with the current item, swallowing the
 * key; other events go on to the tree.
 */
#include "UnitTopicTreeKeys.h"

#include <QKeyEvent>
#include <QTreeWidget>

TTopicTreeKeys::TTopicTreeKeys(QTreeWidget &tree, std::function<void(QTreeWidgetItem *item)> press)
    : QObject(&tree), fTree(tree), fPress(std::move(press))
{
    fTree.setFocusPolicy(Qt::StrongFocus);
    fTree.installEventFilter(this);
}

bool TTopicTreeKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &fTree || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<const QKeyEvent *>(event);
    const bool press = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
    if (press && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && fTree.currentItem()) {
        fPress(fTree.currentItem());
        return true;
    }
    return QObject::eventFilter(watched, event);
}
