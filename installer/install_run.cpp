/*
 * Runs an installation from the window and shows its progress and outcome. StartInstall turns the
 * target rows into a folder list and hands it to a worker thread, which reports through the
 * statuses and done flag of system. A repeating timer calls InstallTimer, which copies those
 * statuses into the rows and redraws the summary; once the worker is done it joins the thread and
 * ends in success, a stop, a partial result or a retry through StartInstall. The rows keep their
 * results between runs, so a retry leaves out folders already installed.
 */
#include "installer_ui.h"

#include <cmath>
#include <string>

#include "installer_texts.h"
#include "notification_popup.h"
#include "qvsdk/ui/event_manager.h"

using namespace qvsdk;
using namespace qvsdk::ui;

namespace {

constexpr std::uint32_t install_timer_id = 1;
constexpr std::uint32_t install_timer_period = 200;

}  // namespace

// Used for the count, the folder list and the result lines alike, so that these agree on which
// rows take part.
bool IsChosen(const InstallTarget& row)
{
    const bool empty_custom =
        row.slot == static_cast<std::int32_t>(installer::custom_slot) && row.plugin_dir.native().empty();
    return row.checked && !empty_custom;
}

// Starts the first run and each retry. On a retry the count and size still cover all chosen rows:
// with 3 chosen and 1 installed earlier, install_count is 3 but only 2 folders are handed over.
void InstallerUI::StartInstall()
{
    cancel_button.enable(true);
    cancel_button.show(true);
    back_button.enable(false);
    back_button.show(true);
    next_button.enable(false);
    next_button.set_text("INSTALLING...");
    stopping = false;
    data_folder_failed = false;

    // Only rows with a folder count: a Custom row without one installs nothing.
    install_count = 0;
    install_total_mb = 0.0f;
    std::vector<file_path> plugin_dirs;
    for (const InstallTarget& row : targets) {
        const bool chosen = IsChosen(row);
        if (chosen) {
            ++install_count;
            install_total_mb += installer_texts::megabytes_per_target;
        }
        // Rows with nothing to install still add an empty path, which keeps index i of the
        // statuses equal to index i of targets.
        plugin_dirs.push_back(chosen && row.plugin_status != installer::status_installed ? row.plugin_dir
                                                                                          : file_path());
    }

    generic_panel& panel = pages[installing_page];
    panel.add_timer(install_timer_id, install_timer_period, false);
    install_timer_handler = event_manager::instance().add_event(&panel, this, event_type::timer,
                                                                [this](const event_info&) { InstallTimer(); });

    // The statuses are sized and cleared before the worker exists; the
    // earlier worker has been joined by then.
    if (install_thread.joinable())
        install_thread.join();
    system.BeginInstall(plugin_dirs.size(), 0);
    // std::thread copies the folder lists, so the local vector may go out of scope. It holds only
    // a pointer to system, which must outlive the worker.
    install_thread = std::thread(&installer::System::Install, &system, plugin_dirs, std::vector<file_path>(), file_path());
}

// The thread stays joinable until InstallTimer joins it, even after its work has ended. While the
// retry question is open this is already false.
bool InstallerUI::IsInstalling() const
{
    return install_thread.joinable() && !install_finished;
}

// Only asks the worker to stop and does not wait. The timer keeps running, and InstallTimer reads
// stopping to tell how the run ended.
void InstallerUI::StopInstall()
{
    system.RequestStop();
    stopping = true;
    cancel_button.enable(false);
    installing_status_label.set_text("Stopping the installation after the current folder, please wait...", false,
                                     true);
    installing_busy_label.set_text("Stopping...", false, false);
}

void InstallerUI::InstallTimer()
{
    // The flag first: once it reads true (acquire), every status of the run
    // read after it is final.
    const bool finished = system.IsDone();
    const std::vector<std::int32_t> statuses = system.plugin_status.snapshot();
    bool failed = false;
    std::string failed_part;
    std::int32_t failed_code = 0;
    for (std::size_t i = 0; i < statuses.size() && i < targets.size(); ++i) {
        // A row left out of a retry must not lose its earlier status_installed to an entry that is
        // still cleared.
        if (statuses[i] != installer::status_nothing_done)
            targets[i].plugin_status = statuses[i];
        // Values from 3 up are errors. The last failing row supplies the message: statuses 2, 401,
        // 406 report the third row with code 406.
        if (statuses[i] >= 3) {
            failed = true;
            failed_part = std::string(installer_texts::product_for_host) + " " +
                          system.version_names[static_cast<std::size_t>(targets[i].slot)];
            failed_code = statuses[i];
        }
    }
    // Failures seen so far already show in the rows, but are announced only after the worker has
    // ended.
    if (!finished) {
        UpdateSummary();
        return;
    }
    // The question whether to cancel asks about a run that has ended: it
    // closes as if answered NO, and the next tick, with no question open,
    // tells how the run ended.
    if (exit_question != nullptr) {
        if (exit_question->is_modal())
            exit_question->end_modal(0);
        UpdateSummary();
        return;
    }

    // Removed before any message opens, so that a tick during a modal popup cannot enter this
    // method again. A retry registers it anew.
    event_manager::instance().remove_event(install_timer_handler);
    if (install_thread.joinable())
        install_thread.join();

    // Relaxed is enough, since the done flag and the join already order this read after the
    // worker's writes.
    const std::int32_t data_folder = system.data_folder_status.load(std::memory_order_relaxed);
    data_folder_failed = data_folder >= 3;
    // A failed target takes precedence in the message over the data folder.
    if (data_folder_failed && !failed) {
        failed = true;
        failed_part = std::string("the shared data folder of ") + installer_texts::product;
        failed_code = data_folder;
    }
    // Success only when every chosen target, and the shared data folder when
    // one was to be made, are in place.
    const bool complete = install_count > 0 && InstalledCount() == install_count;

    const auto finish = [this](const std::string& status) {
        installing_status_label.set_text(status, false, true);
        cancel_button.enable(false);
        cancel_button.show(true);
        back_button.enable(false);
        back_button.show(true);
        next_button.enable(true);
        next_button.set_text("FINISH");
        install_finished = true;
        succeeded = false;
    };
    const std::string partial = std::string("Some components of ") + installer_texts::product + " not correctly installed.";
    const std::string failure = "The installation of " + failed_part + " failed!\n\n" + ErrorMessage(failed_code) +
                                "\n\nPlease contact support if you continue to have trouble.";
    if (complete && !failed) {
        // finish sets succeeded to false, so it has to be called before the flag is set.
        finish(std::string(installer_texts::product) + " successfully installed.");
        succeeded = true;
    } else if (stopping) {
        // The user asked to stop: no retry is offered, but a failure of the
        // folder that was being finished is still told.
        if (failed) {
            UpdateSummary();
            ShowError("Failed to install", failure);
        }
        finish("The installation was stopped. " + std::to_string(InstalledCount()) + " of " +
               std::to_string(install_count) + " installed.");
    } else if (!failed) {
        finish(partial);
    } else {
        UpdateSummary();
        const std::string message = failure + "\n\nDo you want to retry?";
        NotificationPopup popup;
        theme& t = popup.get_root_widget().get_theme();
        t.link("message_popup_window_margins", "notifications_error_window_margins");
        t.link("message_popup_component_margins", "notifications_error_component_margins");
        popup.Create(this, 400, "Failed to install", message);
        // Only the answer 1 retries; any other result, such as closing the popup, ends with the
        // partial text.
        if (popup.show_modal(false) == 1)
            StartInstall();
        else
            finish(partial);
    }
    // Comes after finish, because install_finished makes the summary list the targets that were
    // never reached.
    UpdateSummary();
}

// Builds the text as prefix, code, suffix from the row listing the code. For 404 it reads "Could
// not use the plugin folder (Error code: 404)." followed by the folder rule with its limit of 960
// bytes. An unlisted code gets the general text at the end.
std::string InstallerUI::ErrorMessage(std::int32_t code)
{
    struct row {
        std::initializer_list<std::int32_t> codes;
        const char* prefix;
        const char* suffix;
    };
    static const char* const corrupt = ").\n - The installer file may be corrupt.";
    static const char* const create_hint =
        ").\n - Make sure that After Effects is closed\n - Make sure you have enough disk space.\n - Make sure you have "
        "administrative privileges.";
    // Static and declared before the table, because the table keeps a pointer into this string for
    // as long as the program runs.
    static const std::string folder_rule = ").\n - Choose a folder given by its full path, at most " +
                                           std::to_string(installer::longest_plugin_folder) + " bytes long.";
    static const row table[] = {
        {{20, 30, 402}, "Could not load the plugin file from the installer (Error code: ", corrupt},
        {{40, 50, 401, 403}, "Could not create the plugin file (Error code: ", create_hint},
        {{60, 110, 111, 112, 130}, "Could not load the script file from the installer (Error code: ", corrupt},
        {{120, 131}, "Could not create the script files (Error code: ", create_hint},
        {{121, 122, 123, 124, 200}, "Could not decompress the script files correctly (Error code: ", corrupt},
        {{210, 211, 212, 230}, "Could not load the assets file from the installer (Error code: ", corrupt},
        {{220, 231},
         "Could not create assets files (Error code: ",
         ").\n - Make sure you have enough disk space.\n - Make sure you have administrative privileges."},
        {{221, 222, 223, 224, 300}, "Could not decompress the assets files correctly (", corrupt},
        {{400}, "Authorization request was denied (Error code: ", ")."},
        {{404}, "Could not use the plugin folder (Error code: ", folder_rule.c_str()},
        {{405}, "The installation stopped unexpectedly (Error code: ", ").\n - Please try again."},
        {{406},
         "The plugin folder does not exist (Error code: ",
         ").\n - Make sure that the folder exists, or choose another folder."},
        {{1000}, "Could not find the installer package (Error code: ", ").\n - Please download the installer again."},
        {{1001}, "Could not find the installer package (Error code: ", corrupt},
    };
    for (const row& r : table) {
        for (const std::int32_t listed : r.codes) {
            if (listed == code)
                return r.prefix + std::to_string(code) + r.suffix;
        }
    }
    return "Unkown error (" + std::to_string(code) + ").";
}

// Includes rows installed by an earlier run, to be compared with install_count, which includes
// them too.
int InstallerUI::InstalledCount() const
{
    int installed = 0;
    for (const InstallTarget& row : targets) {
        if (IsChosen(row) && row.plugin_status == installer::status_installed)
            ++installed;
    }
    return installed;
}

void InstallerUI::UpdateSummary()
{
    // The bar and its text show what is installed, whatever became of the
    // rest.
    // A shared data folder that could not be made is a step not done.
    const int installed = InstalledCount();
    // With 2 of 3 targets installed the bar shows 67%. With all 3 installed but no data folder it
    // shows 3 of 4 steps, 75%, so it cannot reach 100%. No steps at all gives 0 rather than a
    // division by zero.
    const int steps = install_count + (data_folder_failed ? 1 : 0);
    const float fraction = steps > 0 ? static_cast<float>(installed) / static_cast<float>(steps) : 0.0f;
    progress_bar.SetValue(fraction);

    const long percent = std::lround(fraction * 100.0f);
    const float installed_mb = static_cast<float>(installed) * installer_texts::megabytes_per_target;
    progress_label.set_html_text("<html><body><font color = \"#1b6936\">" + std::to_string(percent) + "% </font>" +
                                     " Complete (" + ToStringPrecision(installed_mb, 1) + "MB of " +
                                     ToStringPrecision(install_total_mb, 1) + "MB)" + "</body></html>",
                                 false, false);
    progress_label.update(true);

    // Each chosen target's line once it has a result; at the end every one
    // of them, those never reached reading "not installed".
    std::size_t k = 0;
    for (const InstallTarget& row : targets) {
        if (!row.checked)
            continue;
        // Installed and the error codes pass at once; a row at nothing done or installing waits
        // for the end of the run.
        const bool has_result = row.plugin_status >= installer::status_installed || install_finished;
        if (k < installed_checkboxes.size() && IsChosen(row) && has_result) {
            InstalledCheckbox& mark = *installed_checkboxes[k];
            const bool ok = row.plugin_status == installer::status_installed;
            mark.set_text(std::string(installer_texts::product_for_host) + " " +
                          system.version_names[static_cast<std::size_t>(row.slot)] +
                          (ok ? " installed." : " not installed."));
            mark.show(true);
            mark.set_selected(ok);
        }
        // Counts every checked row, even a Custom one without a folder, whose mark is skipped but
        // keeps its place.
        ++k;
    }

    ShowDataFolderMark();
    if (install_finished) {
        installing_busy_label.show(false);
        installing_close_label.show(true);
        if (succeeded)
            installing_title_label.set_text("Mission Success!", false, true);
    }
}

void InstallerUI::ShowDataFolderMark()
{
    data_folder_mark.show(data_folder_failed);
    if (!data_folder_failed)
        return;
    // The close label moves below the line, and the page grows with it.
    const ivec4 mark = data_folder_mark.get_rect();
    ivec4 close = installing_close_label.get_rect();
    // Leaves 20 below the mark. With the mark at 300, 20 high, and the label at 310, the shift is
    // 30 and the label moves to 340. The next call gets 0 and returns, so repeated summaries do
    // not keep growing the page.
    const int shift = mark.y + mark.height + 20 - close.y;
    if (shift <= 0)
        return;
    close.y += shift;
    installing_close_label.set_rect(close);
    generic_panel& panel = pages[installing_page];
    ivec4 area = panel.get_rect();
    area.height += shift;
    panel.set_rect(area);
}
