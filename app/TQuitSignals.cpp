#include "app/TQuitSignals.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> QuitSignals = {SIGTERM, SIGINT, SIGHUP};

// [0] is written by the handler, [1] read by the notifier.
int SignalSockets[2] = {-1, -1};
struct sigaction FormerActions[QuitSignals.size()];

void OnSignal(int signalNumber)
{
    // Only what is safe in a signal handler: one write, errno kept.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(SignalSockets[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

TQuitSignals::TQuitSignals(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalSockets) != 0)
        return;
    // A full socket must never block the handler: the signals already waiting will do.
    ::fcntl(SignalSockets[0], F_SETFL, ::fcntl(SignalSockets[0], F_GETFL) | O_NONBLOCK);
    FNotifier = new QSocketNotifier(SignalSockets[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TQuitSignals::ReadSignals);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < QuitSignals.size(); ++i)
        ::sigaction(QuitSignals[i], &action, &FormerActions[i]);
}

TQuitSignals::~TQuitSignals()
{
    if (!FNotifier)
        return;
    for (size_t i = 0; i < QuitSignals.size(); ++i)
        ::sigaction(QuitSignals[i], &FormerActions[i], nullptr);
    delete FNotifier;
    for (int& socket : SignalSockets) {
        ::close(socket);
        socket = -1;
    }
}

void TQuitSignals::ReadSignals()
{
    unsigned char byte = 0;
    if (::read(SignalSockets[1], &byte, 1) == 1)
        emit Received(int(byte));
}
