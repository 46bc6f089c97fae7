/*
 * Wraps the engine's C interface in C++ classes. EngineProject collects the asset, ICU data and
 * application library paths and the entry-point arguments. ViewController copies these into a
 * VtrlEngineProjectDesc, creates the controller and wraps the engine and view handles it returns.
 * Engine and View do not own their handles; the controller does, so they are valid only while it
 * lives.
 */
#pragma once

// C++ view of the engine's desktop interface (desktop_api.h), header only.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/desktop_api.h"

namespace engine {

// Where the engine finds its parts: paths relative to the program's folder unless absolute.
class EngineProject {
public:
    // "data" gives assets "data\assets", ICU data "data\icudtl.dat", application "data\app.so".
    static EngineProject fromDataFolder(const std::wstring &folderName)
    {
        // The folder name is joined with a backslash and nothing else, so the paths stay relative
        // unless the name itself is absolute.
        EngineProject project;
        project.m_assets = folderName + L"\\" + assetFolderName();
        project.m_icuData = folderName + L"\\icudtl.dat";
        project.m_application = folderName + L"\\app.so";
        return project;
    }

    static std::wstring assetFolderName() { return L"assets"; }

    const std::wstring &assetsPath() const { return m_assets; }
    const std::wstring &icuDataPath() const { return m_icuData; }
    const std::wstring &applicationLibraryPath() const { return m_application; }

    const std::vector<std::string> &entryPointArguments() const { return m_arguments; }
    void setEntryPointArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }

private:
    std::wstring m_assets;
    std::wstring m_icuData;
    std::wstring m_application;
    std::vector<std::string> m_arguments;
};

class View {
public:
    explicit View(VtrlViewRef view) : m_view(view) {}
    HWND nativeWindow() const { return VtrlViewGetNativeWindow(m_view); }

private:
    VtrlViewRef m_view;
};

class Engine {
public:
    explicit Engine(VtrlEngineRef engine) : m_engine(engine) {}

    void setNextFrameCallback(VtrlNextFrameCallback callback, void *userData)
    {
        VtrlEngineSetNextFrameCallback(m_engine, callback, userData);
    }
    void reloadSystemFonts() { VtrlEngineReloadSystemFonts(m_engine); }
    VtrlPluginRegistrarRef registrarForPlugin(const std::string &pluginName)
    {
        return VtrlEngineGetRegistrarForPlugin(m_engine, pluginName.c_str());
    }

private:
    VtrlEngineRef m_engine;
};

// Owns a view of the given size and the engine running in it. Either may be missing when
// creation failed; callers check engine() and view().
class ViewController {
public:
    ViewController(int width, int height, const EngineProject &project)
    {
        // argv points into the project's strings, which the caller keeps alive through the create
        // call; the description only has to stay valid during that call.
        std::vector<const char *> argv;
        argv.reserve(project.entryPointArguments().size());
        for (const std::string &argument : project.entryPointArguments())
            argv.push_back(argument.c_str());
        VtrlEngineProjectDesc desc{};
        desc.struct_size = sizeof(desc);
        desc.assets_path = project.assetsPath().c_str();
        desc.icu_data_path = project.icuDataPath().c_str();
        desc.application_library_path = project.applicationLibraryPath().c_str();
        desc.entry_point = nullptr;
        desc.entry_point_argc = argv.size();
        desc.entry_point_argv = argv.data();
        m_controller = VtrlViewControllerCreate(width, height, &desc);
        // Either wrapper stays null when the controller hands out no engine or view, which is why
        // callers check engine() and view().
        if (m_controller) {
            if (VtrlEngineRef engine = VtrlViewControllerGetEngine(m_controller))
                m_engine = std::make_unique<Engine>(engine);
            if (VtrlViewRef view = VtrlViewControllerGetView(m_controller))
                m_view = std::make_unique<View>(view);
        }
    }
    ~ViewController()
    {
        // The wrappers are dropped first because their handles belong to the controller.
        m_engine.reset();
        m_view.reset();
        if (m_controller)
            VtrlViewControllerDestroy(m_controller);
    }
    // A copy would destroy the same controller twice.
    ViewController(const ViewController &) = delete;
    ViewController &operator=(const ViewController &) = delete;

    Engine *engine() const { return m_engine.get(); }
    View *view() const { return m_view.get(); }

    void forceRedraw()
    {
        if (m_controller)
            VtrlViewControllerForceRedraw(m_controller);
    }

    // The result when the engine consumed the message, nothing otherwise.
    std::optional<LRESULT> handleTopLevelWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        LRESULT result = 0;
        // Without a controller every message goes back to the window. result is used only when the
        // engine reports it consumed the message.
        if (m_controller
            && VtrlViewControllerHandleTopLevelWindowMessage(m_controller, window, message, wparam, lparam, &result))
            return result;
        return std::nullopt;
    }

private:
    // Starting at null lets the destructor and forceRedraw skip a controller that creation did not
    // return.
    VtrlViewControllerRef m_controller = nullptr;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<View> m_view;
};

inline UINT dpiForMonitor(HMONITOR monitor) { return VtrlGetDpiForMonitor(monitor); }
inline void resyncOutputStreams() { VtrlResyncOutputStreams(); }

}  // namespace engine
