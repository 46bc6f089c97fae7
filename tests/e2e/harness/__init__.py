"""Shared pieces of the end-to-end journeys, one module for each thing they drive.

A journey runs inside tests/e2e/run-journey: a private D-Bus session with an unlocked keyring,
private HOME and XDG folders, and its own Xvfb display. The session (session.py) starts the rest
on loopback and on the way out saves screenshots, the accessibility tree, the logs and the profile
in the journey's artifact folder, then scans all of it for the tokens the peers issued.

    base.py           paths, the sample data, check/wait_for/log
    display.py        Xvfb, screenshots and pixels, X11 windows (through ctypes)
    accessibility.py  the accessibility bus: the application's objects by name, role and id
    web.py            HTTP on loopback: the recording proxies and the image/watch-page host
    tokens.py         the tokens the peers issue, and the scan for them
    stack.py          the local stack: the stand-in back end, the sign-in peers, signing in
    desktop.py        the desktop's side: notification server, tray host, secret store, installer
    application.py    the bundle's process and its environment
    session.py        one journey: the session that holds all of the above, @journey

    from harness.session import journey

    @journey("first_sign_in")
    def run(s):
        s.start_stack()
        app = s.start_app()
        ...
"""
