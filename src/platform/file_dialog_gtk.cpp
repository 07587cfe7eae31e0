#include "platform/file_dialog.hpp"

#include "platform/c_callback.hpp"
#include "platform/gobject_ptr.hpp"
#include "platform/ui_thread.hpp"

#include <gtk/gtk.h>

#include <future>

namespace platform {

namespace {

using Answer = Result<std::optional<std::filesystem::path>>;

// The dialog lives on the UI thread; the waiting thread gets the answer through the promise.
struct DialogRun {
    GPtr<GtkFileChooserNative> chooser;
    std::promise<Answer> answer;
};

Answer chosen(GtkNativeDialog* dialog, gint response)
{
    if (response != GTK_RESPONSE_ACCEPT)
        return std::optional<std::filesystem::path>();
    g_autofree gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (!name)
        return fail("the chosen file is not a local path");
    return std::optional<std::filesystem::path>(std::filesystem::path(name));
}

// What reading the answer throws reaches the waiting thread.
void dialog_answered(GtkNativeDialog* dialog, gint response, gpointer data)
{
    const std::unique_ptr<DialogRun> run(static_cast<DialogRun*>(data));
    guarded([&] { run->answer.set_value(chosen(dialog, response)); },
            [&] { run->answer.set_exception(std::current_exception()); });
    gtk_native_dialog_destroy(dialog);
}

void show(DialogRun* run, const FileDialogRequest& request)
{
    run->chooser.reset(
        gtk_file_chooser_native_new(request.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr));
    auto* chooser = GTK_FILE_CHOOSER(run->chooser.get());
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter_name.c_str());
    for (const auto& pattern : request.patterns)
        gtk_file_filter_add_pattern(filter, pattern.c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    g_signal_connect(run->chooser.get(), "response", G_CALLBACK(dialog_answered), run);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(run->chooser.get()), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(run->chooser.get()));
}

class GtkFileDialog final : public FileDialog {
public:
    Answer pick_file(const FileDialogRequest& request) override
    {
        auto run = std::make_unique<DialogRun>();
        auto answer = run->answer.get_future();
        // the run is released by dialog_answered
        run_on_ui([run = run.release(), request] { show(run, request); });
        return answer.get();
    }
};

}  // namespace

FileDialog& native_file_dialog()
{
    static GtkFileDialog dialog;
    return dialog;
}

}  // namespace platform
