#include "launcher/ui/worker_bee.h"

namespace ost {

namespace {

bool loaded = false;

}  // namespace

WorkerBee::WorkerBee(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WorkerBee"));
    setAttribute(Qt::WA_DontShowOnScreen);
    loaded = true;
}

WorkerBee::~WorkerBee() { loaded = false; }

bool WorkerBee::AmLoaded() { return loaded; }

}  // namespace ost
