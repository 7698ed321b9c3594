/*
 * Fills the two-column rules table from one server. showServer copies the server's rules into
 * rules_ inside a model reset, decoding Quake text to UTF-8, so data never reads the server again
 * and needs no lock. A cut-short answer adds a marker row at index 0, which data styles in bold
 * dark red.
 */
#include "browser/ui/models/rules_model.h"

#include <QColor>
#include <QFont>

#include "browser/model/cq_server.h"
#include "browser/model/quake_text.h"

namespace pellix::ui {

void RulesModel::showServer(const CQServer* server)
{
    beginResetModel();
    server_ = server;
    rules_.clear();
    incompleteRow_ = false;
    if (server) {
        // An answer cut short shows what came, under a first row that says so.
        if (server->responded && !server->complete) {
            incompleteRow_ = true;
            rules_.emplace_back(QString::fromLatin1(kIncompleteProperty), QString::fromLatin1(kIncompleteValue));
        }
        // The lock is held only while copying, so the server can be updated again as soon as the
        // snapshot exists.
        std::lock_guard guard(server->lock);
        rules_.reserve(rules_.size() + server->rules.size());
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
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // Only the marker row gets colour and font; for DisplayRole it still falls through and shows
    // its text like any other row.
    if (incompleteRow_ && index.row() == 0) {
        if (role == Qt::ForegroundRole)
            return QColor(0xA0, 0x00, 0x00);
        if (role == Qt::FontRole) {
            QFont font;
            font.setBold(true);
            return font;
        }
    }
    if (role != Qt::DisplayRole)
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
