#pragma once
// The window operations on a GTK toplevel, and the window move from a press in the page.

#include "platform/web_view.hpp"
#include "platform/wm_answer_x11.hpp"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

namespace platform {

class GtkShellWindow final : public Window {
public:
    // `input` is the widget that receives the page's pointer events (the web view);
    // `move_started` is called when a move from a press in the page begins.
    GtkShellWindow(GtkWidget* toplevel, GtkWidget* input, std::string label, std::function<void()> move_started);
    std::string label() const override { return m_label; }
    void minimize() override;
    void maximize() override;
    void unmaximize() override;
    bool is_maximized() override;
    PhysicalSize inner_size() override;
    PhysicalPosition outer_position() override;
    void set_inner_size(PhysicalSize size) override;
    void set_outer_position(PhysicalPosition position) override;
    void start_dragging() override;

private:
    void expect(WmAnswer kind);
    template <typename Asked>
    void settle(Asked asked);
    static gboolean remember_press(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean forget_press(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean follow_press(GtkWidget* input, GdkEventMotion* event, gpointer self);
    GtkWindow* gtk() { return GTK_WINDOW(m_window); }
    int scale() { return gtk_widget_get_scale_factor(m_window); }

    GtkWidget* m_window;
    std::string m_label;
    std::function<void()> m_move_started;
    std::unique_ptr<AnswerWatch> m_answers;  // made with the first request
    // the last primary-button press in the page (root coordinates), for window dragging
    gint m_press_x = 0;
    gint m_press_y = 0;
    bool m_press_held = false;
    bool m_drag_armed = false;  // the page asked to drag from this press
};

}  // namespace platform
