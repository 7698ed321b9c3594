#pragma once
// The rules pane's model: "Property" and "Value", one row per rule of one server, as a
// snapshot taken under the server's lock; a server whose last answer was cut short gets a
// first row that says so.
#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

namespace pellix {
class CQServer;
}

namespace pellix::ui {

// The first row of a server whose last answer was cut short.
inline constexpr const char* kIncompleteProperty = "Incomplete answer";
inline constexpr const char* kIncompleteValue = "not every rule and player came";

class RulesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // nullptr empties the pane.
    void showServer(const CQServer* server);
    const CQServer* server() const { return server_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const CQServer* server_ = nullptr;
    std::vector<std::pair<QString, QString>> rules_;
    bool incompleteRow_ = false;
};

}  // namespace pellix::ui
