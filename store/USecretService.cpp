#include "store/USecretService.h"

#ifdef QUILLON_HAVE_LIBSECRET

#include <QCoreApplication>
#include <QtGlobal>
#include <cstring>
// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace {

constexpr guint AnswerTimeoutMs = 2000;
constexpr auto PurposeAttribute = "purpose";
constexpr auto PurposeValue = "password-key";

const SecretSchema* KeySchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s;
        std::memset(&s, 0, sizeof s);
        s.name = "com.quillon-app.Quillon.PasswordKey";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = PurposeAttribute;
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

// The bus on which the service once failed to answer: it is not asked again in this run, so a store of
// many projects does not wait once per password.
QByteArray& SilentBus()
{
    static QByteArray address;
    return address;
}

bool SessionBusPresent()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    return !address.isEmpty() && address != SilentBus();
}

void RememberSilence(GError* error)
{
    if (error)
        SilentBus() = qgetenv("DBUS_SESSION_BUS_ADDRESS");
}

struct TCall
{
    bool Done = false;
    gchar* Password = nullptr;
    gboolean Stored = FALSE;
    GError* Error = nullptr;
};

gboolean CancelCall(gpointer cancellable)
{
    g_cancellable_cancel(G_CANCELLABLE(cancellable));
    return G_SOURCE_REMOVE;
}

void LookupDone(GObject*, GAsyncResult* result, gpointer data)
{
    auto* call = static_cast<TCall*>(data);
    call->Password = secret_password_lookup_finish(result, &call->Error);
    call->Done = true;
}

void StoreDone(GObject*, GAsyncResult* result, gpointer data)
{
    auto* call = static_cast<TCall*>(data);
    call->Stored = secret_password_store_finish(result, &call->Error);
    call->Done = true;
}

// Runs one asynchronous libsecret call on a private main context, cancelling it when the time is up, so
// the caller never waits for the bus's own long timeout.
template <typename TStart> void RunWithTimeout(TCall& call, TStart start)
{
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();
    GSource* timeout = g_timeout_source_new(AnswerTimeoutMs);
    g_source_set_callback(timeout, CancelCall, cancellable, nullptr);
    g_source_attach(timeout, context);
    start(cancellable);
    while (!call.Done)
        g_main_context_iteration(context, TRUE);
    g_source_destroy(timeout);
    g_source_unref(timeout);
    g_object_unref(cancellable);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

} // namespace

TSecretServiceAnswer LookupServiceSecret()
{
    TSecretServiceAnswer answer;
    if (!SessionBusPresent())
        return answer;
    TCall call;
    RunWithTimeout(call, [&](GCancellable* cancellable) {
        secret_password_lookup(KeySchema(), cancellable, LookupDone, &call, PurposeAttribute, PurposeValue,
                               nullptr);
    });
    if (call.Error) {
        RememberSilence(call.Error);
        g_error_free(call.Error);
        return answer;
    }
    answer.Answered = true;
    if (call.Password) {
        answer.Secret = QByteArray(call.Password);
        secret_password_free(call.Password);
    }
    return answer;
}

bool StoreServiceSecret(const QByteArray& secret)
{
    if (!SessionBusPresent())
        return false;
    // The keyring shows the label to the user.
    const QByteArray label = QCoreApplication::translate("USecretService", "Quillon password key").toUtf8();
    TCall call;
    RunWithTimeout(call, [&](GCancellable* cancellable) {
        secret_password_store(KeySchema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret.constData(),
                              cancellable, StoreDone, &call, PurposeAttribute, PurposeValue, nullptr);
    });
    if (call.Error)
        g_error_free(call.Error);
    return call.Stored;
}

#else

TSecretServiceAnswer LookupServiceSecret()
{
    return {};
}

bool StoreServiceSecret(const QByteArray&)
{
    return false;
}

#endif
