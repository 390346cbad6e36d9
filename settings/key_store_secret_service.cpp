// The Secret Service side of the key store, through libsecret. Built without it, the keyring
// is never there and the key file is used.
//
// libsecret and the GLib, GIO and libgcrypt it pulls in are loaded on the first keyring call
// only: mapping them at every start cost korvo-wimax most of its start-up, and most runs never
// ask the keyring. The headers give the types and constants; every function is looked up in
// the loaded library, so no macro of theirs that calls a function (type checks, error quarks)
// is used here. Where the library or one of its functions is missing, there is no keyring.
#include "settings/key_store.h"

#if KORVO_HAVE_LIBSECRET

#include <dlfcn.h>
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

// Every libsecret, GLib and GIO function this file calls: the member, then the symbol.
#define KORVO_SECRET_FUNCTIONS(F)                                     \
  F(serviceGet, secret_service_get)                                   \
  F(serviceGetFinish, secret_service_get_finish)                      \
  F(serviceSearch, secret_service_search)                             \
  F(serviceSearchFinish, secret_service_search_finish)                \
  F(itemGetSecret, secret_item_get_secret)                            \
  F(valueGet, secret_value_get)                                       \
  F(valueUnref, secret_value_unref)                                   \
  F(collectionForAlias, secret_collection_for_alias)                  \
  F(collectionForAliasFinish, secret_collection_for_alias_finish)     \
  F(collectionGetLocked, secret_collection_get_locked)                \
  F(itemCreate, secret_item_create)                                   \
  F(itemCreateFinish, secret_item_create_finish)                      \
  F(valueNew, secret_value_new)                                       \
  F(passwordClearv, secret_password_clearv)                           \
  F(passwordClearFinish, secret_password_clear_finish)                \
  F(objectRef, g_object_ref)                                          \
  F(objectUnref, g_object_unref)                                      \
  F(mainContextNew, g_main_context_new)                               \
  F(mainContextUnref, g_main_context_unref)                           \
  F(mainContextIteration, g_main_context_iteration)                   \
  F(mainContextPushThreadDefault, g_main_context_push_thread_default) \
  F(mainContextPopThreadDefault, g_main_context_pop_thread_default)   \
  F(timeoutSourceNew, g_timeout_source_new)                           \
  F(sourceSetCallback, g_source_set_callback)                         \
  F(sourceAttach, g_source_attach)                                    \
  F(sourceDestroy, g_source_destroy)                                  \
  F(sourceUnref, g_source_unref)                                      \
  F(cancellableNew, g_cancellable_new)                                \
  F(cancellableCancel, g_cancellable_cancel)                          \
  F(errorFree, g_error_free)                                          \
  F(dbusErrorQuark, g_dbus_error_quark)                               \
  F(ioErrorQuark, g_io_error_quark)                                   \
  F(hashTableNew, g_hash_table_new)                                   \
  F(hashTableInsert, g_hash_table_insert)                             \
  F(hashTableUnref, g_hash_table_unref)                               \
  F(strHash, g_str_hash)                                              \
  F(strEqual, g_str_equal)                                            \
  F(listFreeFull, g_list_free_full)

// `&::name` is never followed by an opening parenthesis, so a function-like macro of the same
// name (g_object_ref, g_str_equal) stays unexpanded and the function itself is meant.
struct Api {
// NOLINTNEXTLINE(bugprone-macro-parentheses): `member` is the name being declared
#define KORVO_SECRET_MEMBER(member, symbol) decltype(&::symbol) member = nullptr;
  KORVO_SECRET_FUNCTIONS(KORVO_SECRET_MEMBER)
#undef KORVO_SECRET_MEMBER
};

// libsecret's dependencies come with it, so the GLib and GIO functions are found through its
// handle too. It stays loaded: GLib cannot be unloaded once its types are registered.
std::unique_ptr<const Api> LoadApi() {
  void* library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  auto api = std::make_unique<Api>();
  bool complete = true;
#define KORVO_SECRET_RESOLVE(member, symbol)                                      \
  api->member = reinterpret_cast<decltype(api->member)>(dlsym(library, #symbol)); \
  complete = complete && api->member;
  KORVO_SECRET_FUNCTIONS(KORVO_SECRET_RESOLVE)
#undef KORVO_SECRET_RESOLVE
  if (!complete) return nullptr;
  return api;
}

// Loaded once, by whichever thread asks first; nullptr when there is no usable libsecret.
const Api* Secret() {
  static const std::unique_ptr<const Api> api = LoadApi();
  return api.get();
}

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
  void operator()(gpointer object) const { Secret()->objectUnref(object); }
};
using AsyncResult = std::unique_ptr<GAsyncResult, ObjectUnref>;

// Asynchronous libsecret calls run one after the other to their end on a private main
// context, all cancelled once together they take longer than the time-out. The caller's own
// main context (the desktop program's event loop) is never run from here.
class Calls {
 public:
  Calls(const Api& api, int timeoutMs)
      : api_(api),
        context_(api.mainContextNew()),
        cancellable_(api.cancellableNew()),
        timer_(api.timeoutSourceNew(static_cast<guint>(timeoutMs))) {
    api_.mainContextPushThreadDefault(context_);
    api_.sourceSetCallback(timer_, &Calls::OnTimeout, cancellable_, nullptr);
    api_.sourceAttach(timer_, context_);
  }

  ~Calls() {
    api_.sourceDestroy(timer_);
    api_.sourceUnref(timer_);
    // Objects released during the calls (the items' D-Bus proxies) finish on this context;
    // run what they left, or it would stay behind with the context.
    while (api_.mainContextIteration(context_, FALSE)) {
    }
    api_.objectUnref(cancellable_);
    api_.mainContextPopThreadDefault(context_);
    api_.mainContextUnref(context_);
  }

  Calls(const Calls&) = delete;
  Calls& operator=(const Calls&) = delete;

  GCancellable* cancellable() const { return cancellable_; }
  static void Done(GObject*, GAsyncResult* result, gpointer self) {
    auto* calls = static_cast<Calls*>(self);
    calls->result_ = static_cast<GAsyncResult*>(calls->api_.objectRef(result));
  }

  // The result of the call just started with Done and this object; a cancelled call ends
  // here too, with its error.
  AsyncResult Wait() {
    while (!result_) api_.mainContextIteration(context_, TRUE);
    return AsyncResult(std::exchange(result_, nullptr));
  }

 private:
  static gboolean OnTimeout(gpointer cancellable) {
    Secret()->cancellableCancel(static_cast<GCancellable*>(cancellable));
    return G_SOURCE_REMOVE;
  }

  const Api& api_;
  GMainContext* context_;
  GCancellable* cancellable_;
  GSource* timer_;
  GAsyncResult* result_ = nullptr;
};

// No bus, or nobody on it who keeps secrets, is "unavailable"; a keyring that is there but
// times out, is locked or refuses has failed.
KeyringResult Classify(const Api& api, GError* error) {
  if (!error) return KeyringResult::Ok;
  KeyringResult result = KeyringResult::Failed;
  if (error->domain == api.dbusErrorQuark()) {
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
  } else if (error->domain == api.ioErrorQuark()) {
    // Cancelled is our own time-out; the other I/O errors come from reaching the bus.
    if (error->code != G_IO_ERROR_CANCELLED && error->code != G_IO_ERROR_TIMED_OUT) {
      result = KeyringResult::Unavailable;
    }
  }
  api.errorFree(error);
  return result;
}

// The item's attributes; the table borrows the path.
class Attributes {
 public:
  Attributes(const Api& api, const std::string& keyPath)
      : api_(api), table_(api.hashTableNew(api.strHash, api.strEqual)) {
    api_.hashTableInsert(table_, const_cast<char*>(kKeyFileAttribute),
                         const_cast<char*>(keyPath.c_str()));
  }
  ~Attributes() { api_.hashTableUnref(table_); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  GHashTable* get() const { return table_; }

 private:
  const Api& api_;
  GHashTable* table_;
};

class SecretServiceKeyring final : public Keyring {
 public:
  SecretServiceKeyring(std::string keyPath, int timeoutMs)
      : keyPath_(std::move(keyPath)), timeoutMs_(timeoutMs) {}

  // A search rather than a plain lookup: a locked item must not look like a missing one,
  // which would lead to a fresh key shadowing it. Nothing is unlocked: that would ask the
  // user, and the program must never make the keyring prompt.
  KeyringResult Lookup(SecretKey* key) const override {
    const Api* api = Secret();
    if (!api) return KeyringResult::Unavailable;
    Calls calls(*api, timeoutMs_);
    api->serviceGet(SECRET_SERVICE_OPEN_SESSION, calls.cancellable(), &Calls::Done, &calls);
    GError* error = nullptr;
    SecretService* service = api->serviceGetFinish(calls.Wait().get(), &error);
    if (error) return Classify(*api, error);

    Attributes attributes(*api, keyPath_);
    auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS);
    api->serviceSearch(service, Schema(), attributes.get(), flags, calls.cancellable(),
                       &Calls::Done, &calls);
    GList* items = api->serviceSearchFinish(service, calls.Wait().get(), &error);
    api->objectUnref(service);
    if (error) return Classify(*api, error);

    KeyringResult result = KeyringResult::NotFound;
    for (GList* at = items; at && result != KeyringResult::Ok; at = at->next) {
      // Locked, or not holding a key (an item edited by hand is left as it is).
      result = KeyringResult::Failed;
      // The search hands back SecretItem objects only.
      SecretValue* value = api->itemGetSecret(static_cast<SecretItem*>(at->data));
      if (!value) continue;
      gsize length = 0;
      const gchar* text = api->valueGet(value, &length);
      SecretKey decoded{};
      size_t decodedLength = 0;
      if (sodium_base642bin(decoded.data(), decoded.size(), text, length, nullptr, &decodedLength,
                            nullptr, kBase64Variant) == 0 &&
          decodedLength == decoded.size()) {
        *key = decoded;
        result = KeyringResult::Ok;
      }
      sodium_memzero(decoded.data(), decoded.size());
      api->valueUnref(value);
    }
    api->listFreeFull(items, api->objectUnref);
    return result;
  }

  // Into the default collection only when there is one and it is unlocked: creating a
  // collection ("Choose password for new keyring") or unlocking one asks the user, which
  // the program must never make the keyring do. Without one the key file is used at once.
  KeyringResult Store(const SecretKey& key) const override {
    const Api* api = Secret();
    if (!api) return KeyringResult::Unavailable;
    Calls calls(*api, timeoutMs_);
    api->serviceGet(SECRET_SERVICE_OPEN_SESSION, calls.cancellable(), &Calls::Done, &calls);
    GError* error = nullptr;
    SecretService* service = api->serviceGetFinish(calls.Wait().get(), &error);
    if (error) return Classify(*api, error);

    api->collectionForAlias(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                            calls.cancellable(), &Calls::Done, &calls);
    SecretCollection* collection = api->collectionForAliasFinish(calls.Wait().get(), &error);
    api->objectUnref(service);
    if (error) return Classify(*api, error);
    if (!collection) return KeyringResult::Unavailable;
    if (api->collectionGetLocked(collection)) {
      api->objectUnref(collection);
      return KeyringResult::Failed;
    }

    char text[sodium_base64_ENCODED_LEN(kSecretKeySize, kBase64Variant)];
    sodium_bin2base64(text, sizeof text, key.data(), key.size(), kBase64Variant);
    SecretValue* value = api->valueNew(text, -1, "text/plain");
    sodium_memzero(text, sizeof text);
    Attributes attributes(*api, keyPath_);
    api->itemCreate(collection, Schema(), attributes.get(), kLabel, value,
                    SECRET_ITEM_CREATE_REPLACE, calls.cancellable(), &Calls::Done, &calls);
    SecretItem* item = api->itemCreateFinish(calls.Wait().get(), &error);
    api->valueUnref(value);
    api->objectUnref(collection);
    if (error) return Classify(*api, error);
    if (!item) return KeyringResult::Failed;
    api->objectUnref(item);
    return KeyringResult::Ok;
  }

  std::string Place() const override {
    return std::string("the desktop keyring item \"") + kLabel + "\" (" + kKeyFileAttribute + " " +
           keyPath_ + ")";
  }

  // Deletes the unlocked items only: nothing is unlocked for it.
  KeyringResult Clear() const override {
    const Api* api = Secret();
    if (!api) return KeyringResult::Unavailable;
    Attributes attributes(*api, keyPath_);
    Calls calls(*api, timeoutMs_);
    api->passwordClearv(Schema(), attributes.get(), calls.cancellable(), &Calls::Done, &calls);
    GError* error = nullptr;
    api->passwordClearFinish(calls.Wait().get(), &error);
    return Classify(*api, error);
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
