#pragma once
// The group properties sheet: "General" (name, refresh on load, the games a rebuild
// includes) and one page per game with its sources: web-list URLs and include addresses,
// or for QuakeWorld the masters it asks and its include addresses.
#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "browser/model/address_entry.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;

namespace pellix {
class CQServerGroup;
}

namespace pellix::dialogs {

// What the sheet edits of a group, copied in and written back on OK.
struct GroupSourcesEdit {
    std::string name;
    bool refreshOnLoad = true;
    int rebuildKinds = 0;
    std::array<std::vector<std::string>, 4> urls;           // by kind; QuakeWorld unused
    std::array<std::vector<AddressEntry>, 4> includes;      // by kind
    std::vector<AddressEntry> masters;                      // the group's QuakeWorld masters
    std::array<std::vector<AddressEntry>, 4> otherMasters;  // Quake (getservers) and Quake II masters
    static GroupSourcesEdit of(const CQServerGroup& group);
    void applyTo(CQServerGroup& group) const;
};

class GroupPropertiesSheet : public QDialog {
    Q_OBJECT
public:
    // settingsMasters: the masters list of the settings, offered on the QuakeWorld page.
    GroupPropertiesSheet(const GroupSourcesEdit& group, const std::vector<AddressEntry>& settingsMasters,
                         QWidget* parent = nullptr);
    QTabWidget* tabs() const { return tabs_; }
    const GroupSourcesEdit& edited() const { return edit_; }
    void accept() override;

private:
    GroupSourcesEdit edit_;
    std::vector<AddressEntry> settingsMasters_;
    QTabWidget* tabs_;
    QLineEdit* name_;
    QCheckBox* refreshOnLoad_;
    QListWidget* kinds_;
    std::array<QPlainTextEdit*, 4> urls_{};
    std::array<QPlainTextEdit*, 4> includes_{};
    std::array<QPlainTextEdit*, 4> otherMasters_{};
    QListWidget* masters_;
};

}  // namespace pellix::dialogs
