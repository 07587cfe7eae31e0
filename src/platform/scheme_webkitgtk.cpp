#include "platform/scheme_webkitgtk.hpp"

#include "platform/c_callback.hpp"
#include "platform/gobject_ptr.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

namespace {

struct ServeJob {
    ShellHost* host;
    std::string path;
    std::optional<SchemeReply> reply;  // none when serving threw
};

void serve_in_thread(GTask*, gpointer, gpointer data, GCancellable*)
{
    auto* job = static_cast<ServeJob*>(data);
    guarded([job] { job->reply = job->host->serve(job->path); });
}

void finish_request(WebKitURISchemeRequest* request, SchemeReply& reply)
{
    // the body moves into the stream without a copy
    auto* body = new std::string(std::move(reply.body));
    const auto size = static_cast<gint64>(body->size());
    Owned<GBytes, g_bytes_unref> bytes(g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, body));
    GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(reply.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), reply.content_type.c_str());
    // the header set replaces what set_content_type gave, so it carries the type too
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", reply.content_type.c_str());
    if (!reply.content_security_policy.empty())
        soup_message_headers_append(headers, "Content-Security-Policy", reply.content_security_policy.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The page sees a failed load; nothing before this finished the request.
void finish_failed(WebKitURISchemeRequest* request)
{
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the launcher could not serve this file");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// Answers the request with `serve()`'s reply, or with an error when serving or answering throws.
template <typename Serve>
void answer(WebKitURISchemeRequest* request, Serve serve)
{
    guarded(
        [&] {
            std::optional<SchemeReply> reply = serve();
            if (!reply) {
                finish_failed(request);
                return;
            }
            finish_request(request, *reply);
        },
        [&] { finish_failed(request); });
}

void serve_done(GObject*, GAsyncResult* result, gpointer data)
{
    GPtr<WebKitURISchemeRequest> request(static_cast<WebKitURISchemeRequest*>(data));
    auto* job = static_cast<ServeJob*>(g_task_get_task_data(G_TASK(result)));
    answer(request.get(), [job] { return std::move(job->reply); });
}

// The page's document: about a kilobyte, and nothing else of the page can start before it.
bool is_document(std::string_view path) { return path == "/" || path.ends_with(".html"); }

// Files are decompressed on a worker thread (the host's serve runs there, several at a time), so
// the UI thread keeps drawing and answering calls while the page loads. The document is answered
// at once: its trip to a worker and back through the busy main loop of the start took longer than
// serving it.
void serve_scheme(WebKitURISchemeRequest* request, gpointer data)
{
    auto* host = static_cast<ShellHost*>(data);
    const char* given = webkit_uri_scheme_request_get_path(request);
    guarded(
        [&] {
            const std::string path = given ? given : "/";
            if (is_document(path)) {
                answer(request, [&] { return std::optional<SchemeReply>(host->serve(path)); });
                return;
            }
            auto job = std::make_unique<ServeJob>(ServeJob{host, path, std::nullopt});
            GPtr<GTask> task(g_task_new(nullptr, nullptr, serve_done, g_object_ref(request)));
            g_task_set_task_data(task.get(), job.release(), [](gpointer done) { delete static_cast<ServeJob*>(done); });
            g_task_run_in_thread(task.get(), serve_in_thread);
        },
        [&] { finish_failed(request); });
}

}  // namespace

void serve_page_scheme(WebKitWebContext* context, ShellHost& host)
{
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
    webkit_web_context_register_uri_scheme(context, kPageScheme, serve_scheme, &host, nullptr);
}

}  // namespace platform
