#pragma once

// A process-wide service reached through T::shared(), which tests swap for a fake.
//
// A class derives from SharedInstance of itself and says which instance serves while
// none is installed:
//
//     class Workspace : public SharedInstance<Workspace> {
//         ...
//     private:
//         friend SharedInstance<Workspace>;
//         static Workspace* defaultShared(); // the desktop workspace, made on first use
//     };
//
// - shared() is the instance installed by setShared, else T::defaultShared(), which makes
//   its instance on first use and returns that same one afterwards. It never returns null.
// - setShared(instance) installs an instance (not owned; nullptr goes back to the default)
//   and returns the one installed before, so that a caller can put it back.
// - An installed instance that is destroyed uninstalls itself: shared() then answers the
//   default instead of a dangling pointer. Putting the previous one back stays the
//   installer's job.
// - Installing and asking happen on the main thread; nothing here is locked.

template <typename T>
class SharedInstance {
public:
    static T* shared()
    {
        if (s_installed)
            return s_installed;
        return T::defaultShared();
    }

    static T* setShared(T* instance)
    {
        T* previous = s_installed;
        s_installed = instance;
        // Kept as the base so that the destructor below can recognise the instance
        // without converting a pointer to a half-destroyed T.
        s_installedBase = instance;
        return previous;
    }

protected:
    SharedInstance() = default;
    SharedInstance(const SharedInstance&) = default;
    SharedInstance& operator=(const SharedInstance&) = default;
    ~SharedInstance()
    {
        if (s_installedBase == this) {
            s_installed = nullptr;
            s_installedBase = nullptr;
        }
    }

private:
    static inline T* s_installed = nullptr;
    static inline const SharedInstance* s_installedBase = nullptr;
};
