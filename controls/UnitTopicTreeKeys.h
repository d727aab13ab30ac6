#pragma once

#include <QObject>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

// The topic page's keyboard, equal to the mouse: Space or Enter on a topic marks the topics up to
// it (or takes them back) as a click on it does. The tree shows a frame while it has the
// keyboard.
class TTopicTreeKeys : public QObject
{
public:
    TTopicTreeKeys(QTreeWidget &tree, std::function<void(QTreeWidgetItem *item)> press);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidget &fTree;
    std::function<void(QTreeWidgetItem *item)> fPress;
};
