#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "break_line.h"
#include "installed_checkbox.h"
#include "installer_button.h"
#include "link_button.h"
#include "progress_bar.h"
#include "rounded_button.h"
#include "system.h"
#include "qvsdk/ui/bitmap.h"
#include "qvsdk/ui/event_info.h"
#include "qvsdk/ui/widgets/check_box.h"
#include "qvsdk/ui/widgets/flow_panel.h"
#include "qvsdk/ui/widgets/generic_button.h"
#include "qvsdk/ui/widgets/generic_panel.h"
#include "qvsdk/ui/widgets/scroll_bar.h"
#include "qvsdk/ui/widgets/text_label.h"
#include "qvsdk/ui/window.h"
#include "qvsdk/utils/file_path.h"

class NotificationPopup;

// One row of the installer's target list.
struct InstallTarget {
    std::int32_t slot;
    qvsdk::file_path plugin_dir;
    qvsdk::file_path scripts_dir;
    bool checked;
    std::int32_t plugin_status;
    std::int32_t script_status;
};

// A row that installs something: ticked, and with a folder.
bool IsChosen(const InstallTarget& row);

// The installer's wizard window: a header with the logo, a banner on the
// left, a background behind four pages (welcome, versions, installing,
// licence) and a footer with the navigation buttons. Owns the platform half
// (installer::System) and the thread of a running install.
//
// Threads: everything runs on the thread of the native run loop, except the
// install worker, which writes only system's statuses and done flag. The
// window polls them from a 200 ms widget timer and joins the worker when it
// sees done set, before a retry and in its destructor.
class InstallerUI : public qvsdk::ui::window {
public:
    enum page : std::int32_t { welcome_page = 0, versions_page = 1, installing_page = 2, license_page = 3 };

    InstallerUI();
    // With the places the system half looks at (tests name their own).
    explicit InstallerUI(installer::system_places places);
    ~InstallerUI() override;

    // Runs the wizard until it closes and returns its modal result. While
    // another installer runs, says so instead and returns 0.
    std::int32_t Run();

    static void SetupTheme();
    static std::string ErrorMessage(std::int32_t code);

    // Read access for the application's tests.
    const std::vector<InstallTarget>& GetTargets() const { return targets; }
    std::int32_t GetCurrentPage() const { return current_page; }
    bool IsInstallFinished() const { return install_finished; }
    const installer::System& GetSystem() const { return system; }

private:
    friend class InstallerUITest;

    void Build();
    void Draw();
    void LoadTargets();
    void SetPage(std::int32_t page);
    void ButtonClicked(const qvsdk::ui::event_info& info);
    void ConfirmCancel();
    // Return on the widget, while it has the focus, presses the page's main
    // button (NEXT under its captions).
    void ReturnPressesNext(qvsdk::ui::widget& target);
    // Shows a failure the wizard survives; the wizard goes on afterwards.
    void ShowError(const std::string& title, const std::string& message);

    void CreateWelcomePage();
    void CreateVersionsPage();
    void CreateLicensePage();
    void CreateInstallingPage();
    void VersionsPageEvent(const qvsdk::ui::event_info& info);
    void LicenseContextMenu(const qvsdk::ui::event_info& info);
    void UpdateRequiredSpace();

    void StartInstall();
    void InstallTimer();
    void UpdateSummary();
    // A worker runs, or has ended and its tick has not yet come.
    bool IsInstalling() const;
    // Asks the worker to stop after its current folder; the window stays
    // until the run ends.
    void StopInstall();
    int InstalledCount() const;
    // Shows the shared data folder's line when the folder could not be made.
    void ShowDataFolderMark();
    // Whether anything is chosen on the versions page; INSTALL is offered
    // only then.
    bool AnythingChosen() const;

    installer::System system;
    std::thread install_thread;
    qvsdk::ui::bitmap banner_bitmap;
    qvsdk::ui::bitmap background_bitmap;
    qvsdk::ui::bitmap logo_bitmap;
    qvsdk::_vec2<int> logo_size{0, 0};
    std::string license_text;
    std::string header_text;
    qvsdk::ui::generic_panel pages[4];
    std::uint32_t install_timer_handler = 0;

    qvsdk::ui::text_label welcome_title_label;
    qvsdk::ui::text_label welcome_intro_label;
    qvsdk::ui::text_label welcome_agree_label;
    qvsdk::ui::text_label welcome_version_label;
    qvsdk::ui::text_label versions_title_label;
    qvsdk::ui::text_label versions_intro_label;
    BreakLine versions_break_line;
    std::vector<std::unique_ptr<qvsdk::ui::check_box>> version_checkboxes;
    qvsdk::ui::generic_button custom_browse_button;
    qvsdk::ui::flow_panel versions_rows_panel;
    qvsdk::ui::text_label custom_plugin_path_label;
    qvsdk::ui::text_label required_space_label;
    qvsdk::ui::text_label installing_title_label;
    qvsdk::ui::text_label installing_status_label;
    qvsdk::ui::text_label installing_busy_label;
    qvsdk::ui::text_label progress_label;
    qvsdk::ui::text_label installing_close_label;
    BreakLine installing_break_line;
    ProgressBar progress_bar;
    std::vector<std::unique_ptr<InstalledCheckbox>> installed_checkboxes;
    // The shared data folder's line below the versions' lines, shown when the
    // folder could not be made.
    InstalledCheckbox data_folder_mark;
    qvsdk::ui::generic_panel license_view;
    qvsdk::ui::scroll_bar license_scroll_bar;
    qvsdk::ui::text_label license_label;
    InstallerButton installer_button;

    RoundedButton back_button;
    RoundedButton next_button;
    RoundedButton cancel_button;
    LinkButton footer_license_link;
    LinkButton welcome_license_link;

    std::vector<InstallTarget> targets;
    std::int32_t current_page = 0;
    std::int32_t previous_page = 0;
    bool install_finished = false;
    // The last run ended with everything chosen installed.
    bool succeeded = false;
    // The user cancelled the running install.
    bool stopping = false;
    // The "Exit Installer" question while it is open.
    NotificationPopup* exit_question = nullptr;
    // The last run could not make the shared data folder: one more step of
    // the run that is not done.
    bool data_folder_failed = false;
    std::int32_t install_count = 0;
    float install_total_mb = 0.0f;
    // A discovery failure, shown when the versions page is first entered.
    std::string discovery_error;
};

// The value in fixed notation with the given number of decimals.
std::string ToStringPrecision(float value, int precision);
