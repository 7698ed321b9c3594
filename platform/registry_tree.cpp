// The registry tree in memory and its text form.
//
// Text form, one item per line:
//   ; ambrel registry 1
//   [Software\Ambrel\Pellix\Quake]
//   "Directory"=string:"/home/me/quake"
//   "Refresh Seconds"=dword:15
//   "Masters"=multi:"a","b"
// Keys appear parent first, each with its values, in creation order, so reading the
// file back rebuilds the same order. In names and data the bytes below 0x20, 0x7f and
// % " [ ] are written as %HH; every other byte is written as it is.
#include "platform/registry.h"

#include "platform/ascii.h"

#include <charconv>

namespace platform {

struct RegistryTree::Key {
    std::string name;
    std::vector<std::unique_ptr<Key>> subkeys;
    std::vector<std::pair<std::string, RegValue>> values;

    std::unique_ptr<Key> clone() const
    {
        auto copy = std::make_unique<Key>();
        copy->name = name;
        copy->values = values;
        copy->subkeys.reserve(subkeys.size());
        for (const auto& sub : subkeys)
            copy->subkeys.push_back(sub->clone());
        return copy;
    }
};

namespace {

using Key = RegistryTree::Key;

// Splits a key path at backslashes, dropping empty components; nullopt when too deep.
std::optional<std::vector<std::string_view>> splitKeyPath(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t end = path.find('\\', pos);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > pos) {
            if (parts.size() == RegistryTree::kMaxDepth)
                return std::nullopt;
            parts.push_back(path.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return parts;
}

Key* findChild(const Key& parent, std::string_view name)
{
    for (const auto& sub : parent.subkeys)
        if (equalsNoCase(sub->name, name))
            return sub.get();
    return nullptr;
}

const Key* findKey(const Key& root, std::string_view path)
{
    const auto parts = splitKeyPath(path);
    if (!parts)
        return nullptr;
    const Key* key = &root;
    for (std::string_view part : *parts)
        if (!(key = findChild(*key, part)))
            return nullptr;
    return key;
}

template <typename Parts> Key* makeKey(Key& root, const Parts& parts)
{
    Key* key = &root;
    for (const auto& part : parts) {
        Key* child = findChild(*key, part);
        if (!child) {
            key->subkeys.push_back(std::make_unique<Key>());
            child = key->subkeys.back().get();
            child->name = std::string(part);
        }
        key = child;
    }
    return key;
}

void putValue(Key& key, std::string_view name, RegValue value)
{
    for (auto& [storedName, stored] : key.values)
        if (equalsNoCase(storedName, name)) {
            stored = std::move(value);
            return;
        }
    key.values.emplace_back(std::string(name), std::move(value));
}

const RegValue* findValue(const Key& key, std::string_view name)
{
    for (const auto& [storedName, stored] : key.values)
        if (equalsNoCase(storedName, name))
            return &stored;
    return nullptr;
}

// --- text form ---

bool needsEscape(unsigned char c) { return c < 0x20 || c == 0x7f || c == '%' || c == '"' || c == '[' || c == ']'; }

void appendEscaped(std::string& out, std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (needsEscape(c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lowerAscii(c);
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

std::optional<std::string> unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Reads a quoted, escaped text at pos; pos moves past the closing quote.
std::optional<std::string> readQuoted(std::string_view line, std::size_t& pos)
{
    if (pos >= line.size() || line[pos] != '"')
        return std::nullopt;
    const std::size_t close = line.find('"', pos + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    auto text = unescape(line.substr(pos + 1, close - pos - 1));
    pos = close + 1;
    return text;
}

std::optional<RegValue> readData(std::string_view line, std::size_t pos)
{
    const std::size_t colon = line.find(':', pos);
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view type = line.substr(pos, colon - pos);
    pos = colon + 1;
    if (type == "string") {
        auto text = readQuoted(line, pos);
        if (!text || pos != line.size())
            return std::nullopt;
        return RegValue::ofString(*text);
    }
    if (type == "dword") {
        const std::string_view digits = line.substr(pos);
        if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        std::uint64_t number = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (number > UINT32_MAX)
            return std::nullopt;
        return RegValue::ofNumber(static_cast<std::uint32_t>(number));
    }
    if (type == "multi") {
        std::vector<std::string> items;
        while (pos < line.size()) {
            if (!items.empty()) {
                if (line[pos] != ',')
                    return std::nullopt;
                ++pos;
            }
            auto item = readQuoted(line, pos);
            if (!item)
                return std::nullopt;
            items.push_back(std::move(*item));
        }
        return RegValue::ofMultiString(std::move(items));
    }
    return std::nullopt;
}

void serializeKey(const Key& key, std::string& path, bool isRoot, std::string& out)
{
    if (!isRoot || !key.values.empty())
        out += '[' + path + "]\n";
    for (const auto& [name, value] : key.values) {
        out += '"';
        appendEscaped(out, name);
        out += "\"=";
        switch (value.type) {
        case RegType::String:
            out += "string:\"";
            appendEscaped(out, value.text);
            out += '"';
            break;
        case RegType::Number:
            out += "dword:" + std::to_string(value.number);
            break;
        case RegType::MultiString:
            out += "multi:";
            for (std::size_t i = 0; i < value.list.size(); ++i) {
                out += i ? ",\"" : "\"";
                appendEscaped(out, value.list[i]);
                out += '"';
            }
            break;
        }
        out += '\n';
    }
    for (const auto& sub : key.subkeys) {
        const std::size_t mark = path.size();
        if (!isRoot)
            path += '\\';
        appendEscaped(path, sub->name);
        serializeKey(*sub, path, false, out);
        path.resize(mark);
    }
}

}  // namespace

RegValue RegValue::ofString(std::string_view text)
{
    RegValue v;
    v.type = RegType::String;
    v.text = std::string(text);
    return v;
}

RegValue RegValue::ofNumber(std::uint32_t number)
{
    RegValue v;
    v.type = RegType::Number;
    v.number = number;
    return v;
}

RegValue RegValue::ofMultiString(std::vector<std::string> list)
{
    RegValue v;
    v.type = RegType::MultiString;
    v.list = std::move(list);
    return v;
}

RegistryTree::RegistryTree() : root_(std::make_unique<Key>()) {}
RegistryTree::~RegistryTree() = default;
RegistryTree::RegistryTree(const RegistryTree& other) : root_(other.root_->clone()) {}
RegistryTree& RegistryTree::operator=(const RegistryTree& other)
{
    if (this != &other)
        root_ = other.root_->clone();
    return *this;
}
// A moved-from tree stays usable (and empty).
RegistryTree::RegistryTree(RegistryTree&& other) noexcept : root_(std::move(other.root_))
{
    other.root_ = std::make_unique<Key>();
}
RegistryTree& RegistryTree::operator=(RegistryTree&& other) noexcept
{
    std::swap(root_, other.root_);
    return *this;
}

bool RegistryTree::keyExists(std::string_view key) const { return findKey(*root_, key) != nullptr; }

const RegValue* RegistryTree::value(std::string_view key, std::string_view name) const
{
    const Key* k = findKey(*root_, key);
    return k ? findValue(*k, name) : nullptr;
}

std::optional<std::string> RegistryTree::getString(std::string_view key, std::string_view name) const
{
    const RegValue* v = value(key, name);
    return v && v->type == RegType::String ? std::optional(v->text) : std::nullopt;
}

std::optional<std::uint32_t> RegistryTree::getNumber(std::string_view key, std::string_view name) const
{
    const RegValue* v = value(key, name);
    return v && v->type == RegType::Number ? std::optional(v->number) : std::nullopt;
}

std::optional<std::vector<std::string>> RegistryTree::getMultiString(std::string_view key, std::string_view name) const
{
    const RegValue* v = value(key, name);
    return v && v->type == RegType::MultiString ? std::optional(v->list) : std::nullopt;
}

std::vector<std::string> RegistryTree::subkeys(std::string_view key) const
{
    std::vector<std::string> names;
    if (const Key* k = findKey(*root_, key))
        for (const auto& sub : k->subkeys)
            names.push_back(sub->name);
    return names;
}

std::vector<std::string> RegistryTree::valueNames(std::string_view key) const
{
    std::vector<std::string> names;
    if (const Key* k = findKey(*root_, key))
        for (const auto& [name, value] : k->values)
            names.push_back(name);
    return names;
}

bool RegistryTree::createKey(std::string_view key)
{
    const auto parts = splitKeyPath(key);
    if (!parts)
        return false;
    makeKey(*root_, *parts);
    return true;
}

bool RegistryTree::setValue(std::string_view key, std::string_view name, RegValue value)
{
    const auto parts = splitKeyPath(key);
    if (!parts)
        return false;
    putValue(*makeKey(*root_, *parts), name, std::move(value));
    return true;
}

bool RegistryTree::setString(std::string_view key, std::string_view name, std::string_view text)
{
    return setValue(key, name, RegValue::ofString(text));
}

bool RegistryTree::setNumber(std::string_view key, std::string_view name, std::uint32_t number)
{
    return setValue(key, name, RegValue::ofNumber(number));
}

bool RegistryTree::setMultiString(std::string_view key, std::string_view name, std::vector<std::string> list)
{
    return setValue(key, name, RegValue::ofMultiString(std::move(list)));
}

bool RegistryTree::deleteValue(std::string_view key, std::string_view name)
{
    Key* k = const_cast<Key*>(findKey(*root_, key));
    if (!k)
        return false;
    for (auto it = k->values.begin(); it != k->values.end(); ++it)
        if (equalsNoCase(it->first, name)) {
            k->values.erase(it);
            return true;
        }
    return false;
}

bool RegistryTree::deleteKey(std::string_view key)
{
    const auto parts = splitKeyPath(key);
    if (!parts || parts->empty())
        return false;
    Key* parent = root_.get();
    for (std::size_t i = 0; i + 1 < parts->size(); ++i)
        if (!(parent = findChild(*parent, (*parts)[i])))
            return false;
    for (auto it = parent->subkeys.begin(); it != parent->subkeys.end(); ++it)
        if (equalsNoCase((*it)->name, parts->back())) {
            parent->subkeys.erase(it);
            return true;
        }
    return false;
}

std::string RegistryTree::serialize() const
{
    std::string out = "; ambrel registry 1\n";
    std::string path;
    serializeKey(*root_, path, true, out);
    return out;
}

RegistryTree RegistryTree::parse(std::string_view text, std::size_t* skippedLines)
{
    RegistryTree tree;
    std::size_t skipped = 0;
    Key* current = tree.root_.get();  // values before any header belong to the root
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;

        if (line.front() == '[') {
            current = nullptr;  // the values of a header that cannot be read are dropped too
            if (line.size() < 2 || line.back() != ']') {
                ++skipped;
                continue;
            }
            const auto parts = splitKeyPath(line.substr(1, line.size() - 2));
            if (!parts) {
                ++skipped;
                continue;
            }
            std::vector<std::string> names;
            for (std::string_view part : *parts) {
                auto name = unescape(part);
                if (!name || name->find('\\') != std::string::npos) {
                    names.clear();
                    break;
                }
                names.push_back(std::move(*name));
            }
            if (names.size() != parts->size()) {
                ++skipped;
                continue;
            }
            current = makeKey(*tree.root_, names);
            continue;
        }

        std::size_t at = 0;
        auto name = line.front() == '"' ? readQuoted(line, at) : std::nullopt;
        std::optional<RegValue> value;
        if (name && at < line.size() && line[at] == '=')
            value = readData(line, at + 1);
        if (!value || !current) {
            ++skipped;
            continue;
        }
        putValue(*current, *name, std::move(*value));
    }
    if (skippedLines)
        *skippedLines = skipped;
    return tree;
}

}  // namespace platform
