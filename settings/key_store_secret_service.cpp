// The Secret Service side of the key store, through libsecret. Built without it, the keyring
// is never there and the key file is used.
#include "settings/key_store.h"

#if KORVO_HAVE_LIBSECRET

#include <libsecret/secret.h>
#include <sodium.h>

#include <memory>
#include <string>
#include <utility>

namespace korvo {

namespace {

constexpr char kSchemaName[] = "KorvoWiMaxTool.PasswordKey";
constexpr char kKeyFileAttribute[] = "key-file";
constexpr char kLabel[] = "Korvo WiMAX Tool: key of the stored router passwords";
constexpr int kBase64Variant = sodium_base64_VARIANT_ORIGINAL;

const SecretSchema* Schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = kSchemaName;
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0].name = kKeyFileAttribute;
    s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return s;
  }();
  return &schema;
}

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using AsyncResult = std::unique_ptr<GAsyncResult, ObjectUnref>;

// Asynchronous libsecret calls run one after the other to their end on a private main
// context, all cancelled once together they take longer than the time-out. The caller's own
// main context (the desktop program's event loop) is never run from here.
class Calls {
 public:
  explicit Calls(int timeoutMs)
      : context_(g_main_context_new()),
        cancellable_(g_cancellable_new()),
        timer_(g_timeout_source_new(static_cast<guint>(timeoutMs))) {
    g_main_context_push_thread_default(context_);
    g_source_set_callback(timer_, &Calls::OnTimeout, cancellable_, nullptr);
    g_source_attach(timer_, context_);
  }

  ~Calls() {
    g_source_destroy(timer_);
    g_source_unref(timer_);
    // Objects released during the calls (the items' D-Bus proxies) finish on this context;
    // run what they left, or it would stay behind with the context.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_object_unref(cancellable_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  Calls(const Calls&) = delete;
  Calls& operator=(const Calls&) = delete;

  GCancellable* cancellable() const { return cancellable_; }
  static void Done(GObject*, GAsyncResult* result, gpointer self) {
    static_cast<Calls*>(self)->result_ = G_ASYNC_RESULT(g_object_ref(result));
  }

  // The result of the call just started with Done and this object; a cancelled call ends
  // here too, with its error.
  AsyncResult Wait() {
    while (!result_) g_main_context_iteration(context_, TRUE);
    return AsyncResult(std::exchange(result_, nullptr));
  }

 private:
  static gboolean OnTimeout(gpointer cancellable) {
    g_cancellable_cancel(G_CANCELLABLE(cancellable));
    return G_SOURCE_REMOVE;
  }

  GMainContext* context_;
  GCancellable* cancellable_;
  GSource* timer_;
  GAsyncResult* result_ = nullptr;
};

// No bus, or nobody on it who keeps secrets, is "unavailable"; a keyring that is there but
// times out, is locked or refuses has failed.
KeyringResult Classify(GError* error) {
  if (!error) return KeyringResult::Ok;
  KeyringResult result = KeyringResult::Failed;
  if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_DISCONNECTED:
      case G_DBUS_ERROR_FILE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_FORK_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
      case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        result = KeyringResult::Unavailable;
        break;
      default:
        break;
    }
  } else if (error->domain == G_IO_ERROR) {
    // Cancelled is our own time-out; the other I/O errors come from reaching the bus.
    if (error->code != G_IO_ERROR_CANCELLED && error->code != G_IO_ERROR_TIMED_OUT) {
      result = KeyringResult::Unavailable;
    }
  }
  g_error_free(error);
  return result;
}

// The item's attributes; the table borrows the path.
class Attributes {
 public:
  explicit Attributes(const std::string& keyPath)
      : table_(g_hash_table_new(g_str_hash, g_str_equal)) {
    g_hash_table_insert(table_, const_cast<char*>(kKeyFileAttribute),
                        const_cast<char*>(keyPath.c_str()));
  }
  ~Attributes() { g_hash_table_unref(table_); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  GHashTable* get() const { return table_; }

 private:
  GHashTable* table_;
};

class SecretServiceKeyring final : public Keyring {
 public:
  SecretServiceKeyring(std::string keyPath, int timeoutMs)
      : keyPath_(std::move(keyPath)), timeoutMs_(timeoutMs) {}

  // A search rather than a plain lookup: a locked item must not look like a missing one,
  // which would lead to a fresh key shadowing it.
  KeyringResult Lookup(SecretKey* key) const override {
    Calls calls(timeoutMs_);
    secret_service_get(SECRET_SERVICE_OPEN_SESSION, calls.cancellable(), &Calls::Done, &calls);
    GError* error = nullptr;
    SecretService* service = secret_service_get_finish(calls.Wait().get(), &error);
    if (error) return Classify(error);

    Attributes attributes(keyPath_);
    auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                                SECRET_SEARCH_LOAD_SECRETS);
    secret_service_search(service, Schema(), attributes.get(), flags, calls.cancellable(),
                          &Calls::Done, &calls);
    GList* items = secret_service_search_finish(service, calls.Wait().get(), &error);
    g_object_unref(service);
    if (error) return Classify(error);

    KeyringResult result = KeyringResult::NotFound;
    for (GList* at = items; at && result != KeyringResult::Ok; at = at->next) {
      // Locked, or not holding a key (an item edited by hand is left as it is).
      result = KeyringResult::Failed;
      SecretValue* value = secret_item_get_secret(SECRET_ITEM(at->data));
      if (!value) continue;
      gsize length = 0;
      const gchar* text = secret_value_get(value, &length);
      SecretKey decoded{};
      size_t decodedLength = 0;
      if (sodium_base642bin(decoded.data(), decoded.size(), text, length, nullptr, &decodedLength,
                            nullptr, kBase64Variant) == 0 &&
          decodedLength == decoded.size()) {
        *key = decoded;
        result = KeyringResult::Ok;
      }
      sodium_memzero(decoded.data(), decoded.size());
      secret_value_unref(value);
    }
    g_list_free_full(items, g_object_unref);
    return result;
  }

  KeyringResult Store(const SecretKey& key) const override {
    char text[sodium_base64_ENCODED_LEN(kSecretKeySize, kBase64Variant)];
    sodium_bin2base64(text, sizeof text, key.data(), key.size(), kBase64Variant);
    Attributes attributes(keyPath_);
    Calls calls(timeoutMs_);
    secret_password_storev(Schema(), attributes.get(), SECRET_COLLECTION_DEFAULT, kLabel, text,
                           calls.cancellable(), &Calls::Done, &calls);
    GError* error = nullptr;
    gboolean stored = secret_password_store_finish(calls.Wait().get(), &error);
    sodium_memzero(text, sizeof text);
    if (error) return Classify(error);
    return stored ? KeyringResult::Ok : KeyringResult::Failed;
  }

  KeyringResult Clear() const override {
    Attributes attributes(keyPath_);
    Calls calls(timeoutMs_);
    secret_password_clearv(Schema(), attributes.get(), calls.cancellable(), &Calls::Done, &calls);
    GError* error = nullptr;
    secret_password_clear_finish(calls.Wait().get(), &error);
    return Classify(error);
  }

 private:
  std::string keyPath_;
  int timeoutMs_;
};

}  // namespace

bool KeyringSupported() {
  return true;
}

std::shared_ptr<const Keyring> SessionKeyring(const std::string& keyPath, int timeoutMs) {
  if (keyPath.empty() || !SessionBusConfigured()) return nullptr;
  return std::make_shared<SecretServiceKeyring>(keyPath, timeoutMs);
}

}  // namespace korvo

#else

namespace korvo {

bool KeyringSupported() {
  return false;
}

std::shared_ptr<const Keyring> SessionKeyring(const std::string&, int) {
  return nullptr;
}

}  // namespace korvo

#endif
