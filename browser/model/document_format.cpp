#include "browser/model/document_format.h"

#include "browser/model/archive.h"
#include "browser/model/document_records.h"
#include "browser/model/group_sources.h"
#include "platform/fs.h"

namespace pellix {

namespace {
constexpr std::size_t kMinGroupRecordBytes = 1 + 4;
constexpr std::size_t kMinClipItemBytes = 4 + 1;
}  // namespace

DocumentModel newDocument()
{
    DocumentModel doc;
    doc.serverSortColumn = 3;
    doc.playerSortColumn = 1;
    auto group = std::make_unique<CQServerGroup>();
    initNewGroup(*group);
    doc.groups.push_back(std::move(group));
    return doc;
}

std::string saveDocument(DocumentModel& document)
{
    ArchiveWriter out;
    out.writeInt32(document.refreshMode);
    out.writeInt32(document.serverSortColumn);
    out.writeInt32(document.playerSortColumn);
    out.writeInt32(static_cast<std::int32_t>(document.groups.size()));
    for (auto& group : document.groups) {
        group->sortServers();
        writeGroupRecord(out, *group);
    }
    return out.take();
}

DocumentLoad loadDocument(std::string_view bytes)
{
    DocumentLoad result;
    ArchiveReader in(bytes);
    in.readInt32();  // the refresh mode at save time; a loaded document starts manual
    result.document.refreshMode = 0;
    result.document.serverSortColumn = in.readInt32();
    result.document.playerSortColumn = in.readInt32();
    const std::int32_t count = in.readCount(kMinGroupRecordBytes);
    result.document.groups.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count && in.ok(); ++i) {
        auto group = readGroupRecord(in);
        if (!group)
            break;
        result.document.groups.push_back(std::move(group));
    }
    if (!in.ok()) {
        result.document = DocumentModel{};
        result.error = kUnexpectedFileFormat;
        return result;
    }
    result.ok = true;
    return result;
}

DocumentLoad loadDocumentFile(std::string_view path)
{
    std::string reason;
    auto bytes = platform::readRegularFile(path, kMaxDocumentBytes, reason);
    if (!bytes) {
        DocumentLoad failed;
        failed.error = kFailedToOpenDocument;
        failed.reason = std::move(reason);
        return failed;
    }
    return loadDocument(*bytes);
}

int saveDocumentFile(std::string_view path, DocumentModel& document)
{
    return platform::replaceFile(path, saveDocument(document));
}

std::string writeClipboardBlock(const std::vector<ClipSource>& items)
{
    ArchiveWriter out;
    std::int32_t count = 0;
    for (const auto& item : items)
        if (item.group || item.server)
            ++count;
    out.writeInt32(count);
    for (const auto& item : items) {
        if (item.group) {
            out.writeInt32(kClipItemGroup);
            writeGroupRecord(out, *item.group);
        } else if (item.server) {
            out.writeInt32(kClipItemServer);
            writeServerRecord(out, *item.server);
        }
    }
    return out.take();
}

const char* clipboardFormatFor(const std::vector<ClipSource>& items)
{
    for (const auto& item : items)
        if (item.group)
            return kGroupsClipboardFormat;
    return kServersClipboardFormat;
}

const char* pasteFormat(bool hasGroupsFormat, bool hasServersFormat)
{
    if (hasGroupsFormat)
        return kGroupsClipboardFormat;
    if (hasServersFormat)
        return kServersClipboardFormat;
    return nullptr;
}

ClipboardRead readClipboardBlock(std::string_view bytes)
{
    ClipboardRead result;
    ArchiveReader in(bytes);
    const std::int32_t count = in.readCount(kMinClipItemBytes);
    result.items.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count && in.ok(); ++i) {
        const std::int32_t kind = in.readInt32();
        ClipItem item;
        if (kind == kClipItemGroup)
            item.group = readGroupRecord(in);
        else if (kind == kClipItemServer)
            item.server = readServerRecord(in);
        else
            in.fail();
        if (!item.group && !item.server)
            in.fail();
        else
            result.items.push_back(std::move(item));
    }
    if (!in.ok()) {
        result.items.clear();
        return result;
    }
    result.ok = true;
    return result;
}

CQServerGroup* pasteTarget(DocumentModel& document, CQServerGroup* dropGroup, CQServerGroup* selectionGroup)
{
    if (dropGroup)
        return dropGroup;
    if (selectionGroup)
        return selectionGroup;
    return document.groups.empty() ? nullptr : document.groups.front().get();
}

PasteResult pasteItems(DocumentModel& document, std::vector<ClipItem> items, CQServerGroup* target)
{
    PasteResult result;
    if (!target)
        return result;
    result.modified = !items.empty();
    for (auto& item : items) {
        if (item.group) {
            result.newGroups.push_back(item.group.get());
            document.groups.push_back(std::move(item.group));
        } else if (item.server) {
            if (CQServer* added = target->addServer(std::move(item.server), false))
                result.newServers.push_back(added);
        }
    }
    return result;
}

}  // namespace pellix
