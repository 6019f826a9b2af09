/*
 * Sets up the demo workspace by copying it before the windows are built, then loads its catalog
 * directly and ends the loading state; choose_language drives the options dialog through scripted
 * clicks.
 */
#include "ui_fixture.h"

#include "gsdml/catalog_loader.h"
#include "ui/shell/main_window.h"
#include "ui_input.h"

namespace zvtest {

DemoFixture::DemoFixture() {
    std::filesystem::copy(std::filesystem::path(ZV_SOURCE_DIR) / "demo", dir.path,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    create();
    zv::Load_Catalog(ctx.state.Catalog_Path, *ctx.Catalog, 1);
    main().set_catalog_loading(false);
    QApplication::processEvents();
}

void choose_language(GuiFixture& f, size_t slot) {
    auto& opts = *f.app.soft_options;
    // One scripted answer, true, for the message box that follows the language choice.
    f.prompter.answers = {true};
    when_modal([&opts, slot](QWidget* modal) {
        ASSERT_EQ(modal, &opts);
        left_click(opts.L_L[slot]);
        click(opts.Btn_OK);
    });
    // The callback is queued before this click because the click blocks in the dialog's modal loop
    // until it closes.
    click(f.main().button(zv::WizardButton::Opz));
}

}  // namespace zvtest
