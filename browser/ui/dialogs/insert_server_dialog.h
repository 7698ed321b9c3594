#pragma once
// The Insert Server dialog: an address or DNS name, a port and a server type. A name is
// resolved off the interface thread on OK; the dialog closes once it resolved.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;

namespace pellix::dialogs {

struct InsertServerResult {
    std::uint32_t ip = 0;    // network byte order
    std::uint16_t port = 0;  // host byte order
    int kind = 0;
    std::string hostName;  // the name entered, empty for a dotted address
};

using Ipv4Resolver = std::function<std::optional<std::uint32_t>(const std::string&)>;

inline constexpr const char* kUnresolvedNameMessage = "The DNS name you entered could not be resolved.";
inline constexpr const char* kZeroPortMessage = "The port must be non-zero.";

class InsertServerDialog : public QDialog {
    Q_OBJECT
public:
    // The resolver runs on a thread of its own; by default the system's lookup.
    explicit InsertServerDialog(QWidget* parent = nullptr, Ipv4Resolver resolver = {});
    ~InsertServerDialog() override;
    const InsertServerResult& server() const { return result_; }
    bool resolving() const { return resolving_; }
    void accept() override;

private:
    void finishResolve(std::optional<std::uint32_t> ip);

    Ipv4Resolver resolver_;
    InsertServerResult result_;
    bool resolving_ = false;
    QLineEdit* host_;
    QLineEdit* port_;
    QComboBox* type_;
    QDialogButtonBox* buttons_;
};

}  // namespace pellix::dialogs
