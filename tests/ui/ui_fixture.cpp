#include "ui_fixture.h"

#include "gsdml/catalog_loader.h"
#include "ui/shell/main_window.h"

namespace zvtest {

DemoFixture::DemoFixture() {
    std::filesystem::copy(std::filesystem::path(ZV_SOURCE_DIR) / "demo", dir.path,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    create();
    zv::Load_Catalog(ctx.state.Catalog_Path, *ctx.Catalog, 1);
    main().set_catalog_loading(false);
    QApplication::processEvents();
}

}  // namespace zvtest
