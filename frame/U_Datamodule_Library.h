#pragma once
// The module's single data module: the database object every query runs through, the translation
// dispatcher carrying the user-interface language, the grid localizer, and the image lists and style
// repository carried for the ERP's other windows.
#include "platform/db/DBTables.h"
#include "platform/ui/Localizer.h"
#include "platform/ui/Translation.h"

#include <memory>
#include <string>
#include <vector>

class QObject;

namespace frame {

// Carried components that no window of this module draws.
struct TImageList {
    std::string Name;
    int Width = 0, Height = 0;
    bool Transparent = true;
};
struct TcxStyle {
    std::string Name, FontName;
    unsigned Color = 0xFFFFFF;
};
struct TcxStyleSheet {
    std::string Name, Caption, ViewKind;
};
struct TcxStyleRepository {
    std::string Name;
    std::vector<TcxStyle> Styles;
    std::vector<TcxStyleSheet> StyleSheets;
};

class TDataModule_Library {
public:
    TDataModule_Library();
    ~TDataModule_Library();
    TDataModule_Library(const TDataModule_Library&) = delete;
    TDataModule_Library& operator=(const TDataModule_Library&) = delete;

    ui::TsiLangDispatcher siLangDispatcher_Main;
    db::TDatabase Database1;
    TImageList imageListVeiculos{"imageListVeiculos", 256, 150};
    TImageList ImageListCheckListVeiculos{"ImageListCheckListVeiculos", 256, 150};
    TImageList ImageListPneus{"ImageListPneus", 48, 70};
    ui::TcxLocalizer cxLocalizer;
    TcxStyleRepository Main_StyleRepository;

    // OnCreate: loads "traducaodevexpress.ini" from the host executable's folder when it exists.
    // One that exists and cannot be read is reported on the standard error stream and in
    // LocalizerError; the controls keep their built-in texts.
    void DataModuleCreate(QObject* Sender);
    const std::string& LocalizerError() const { return localizerError_; }
    // Runs whenever Database1 opens a connection of its own: role, NLS set-up, default company.
    void Database1AfterConnect(db::TDatabase& Sender);
    // Makes the company current in the session.
    void SetEmpresa(double codigo_empresa);

    // The folder searched for the localisation file (the host executable's by default; tests move it).
    static std::string ExecutableFolder();
    static void SetExecutableFolderForTests(std::string folder);

private:
    std::string localizerError_;
};

// The instance the main block creates (nullptr before it and after LibExit).
extern TDataModule_Library* DataModule_Library;

// "SET ROLE ZEPRA_USER IDENTIFIED BY "<password>"" with the password quoted as an identifier;
// rtl::EInvalidArgument when the password would not stay inside the quotes.
std::string SetRoleStatement(const std::string& rolePassword);

} // namespace frame
