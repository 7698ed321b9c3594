#pragma once
// What the refresh machinery asks of the views. The browser window's tree and list
// implement it; pellix-cli and the tests use this do-nothing base or a recording one.
// Every call comes on the interface thread.
#include <string>

namespace pellix {

class CQServer;
class CQServerGroup;
struct TreeNode;

class TreeViewPort {
public:
    virtual ~TreeViewPort() = default;

    // The tree and list views exist (automatic refresh does nothing until they do).
    virtual bool viewsReady() const { return true; }
    virtual bool listHasFocus() const { return false; }
    // The server list refreshes its selected servers (through refreshItem).
    virtual void refreshListSelection() {}
    virtual TreeNode* selectedNode() const { return nullptr; }
    // Makes the node visible and selects it (Find Next).
    virtual void selectNode(TreeNode&) {}
    // The server the list and rules view show, if any.
    virtual const CQServer* shownServer() const { return nullptr; }

    // A node's label, image or state changed.
    virtual void nodeChanged(TreeNode&) {}
    // A node is about to be destroyed (with its children).
    virtual void nodeRemoving(TreeNode&) {}
    // A node's children were built again, shown or hidden, or re-ordered.
    virtual void childrenChanged(TreeNode&) {}
    // Labels depend on the address and port settings, which changed.
    virtual void labelsChanged() {}
    // The sort column or direction changed: the list re-sorts its rows.
    virtual void sortChanged() {}
    virtual void clearServerList() {}
    // The shown server completed a refresh: list rows, rules and selection texts.
    virtual void shownServerRefreshed(const CQServer&) {}

    virtual void setProgress(int /*position*/) {}
    virtual void showStatus(const std::string&) {}
    // A message box with an OK button (a warning for master errors).
    virtual void showMessage(const std::string& /*caption*/, const std::string& /*text*/) {}
    // A rebuild ended with sources that failed (the group's rebuildFailures); the servers
    // from before that it did not find again were kept. The window says so in a box.
    virtual void rebuildSourcesFailed(const CQServerGroup&) {}
    virtual void beginWait() {}
    virtual void endWait() {}
    virtual void documentModified() {}
};

}  // namespace pellix
