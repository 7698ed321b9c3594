#include "browser/ui/models/rules_model.h"

#include "browser/model/cq_server.h"
#include "browser/model/quake_text.h"

namespace pellix::ui {

void RulesModel::showServer(const CQServer* server)
{
    beginResetModel();
    server_ = server;
    rules_.clear();
    if (server) {
        std::lock_guard guard(server->lock);
        rules_.reserve(server->rules.size());
        for (const auto& [name, value] : server->rules)
            rules_.emplace_back(QString::fromStdString(quakeTextToUtf8(name)),
                                QString::fromStdString(quakeTextToUtf8(value)));
    }
    endResetModel();
}

int RulesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rules_.size());
}

int RulesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant RulesModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    const auto& rule = rules_[static_cast<std::size_t>(index.row())];
    return index.column() == 0 ? rule.first : rule.second;
}

QVariant RulesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Property") : QStringLiteral("Value");
}

}  // namespace pellix::ui
