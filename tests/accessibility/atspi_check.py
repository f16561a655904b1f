#!/usr/bin/python3
"""Reads the utility's window through AT-SPI, as a screen reader does.

    atspi_check.py PX708 PX708_SIM

Starts the virtual reader on a pseudo-terminal and the utility on a new home (scratch
XDG folders) with COM1 mapped to the reader, then, through the accessibility bus only:
answers the first-run Setup dialog, finds the main window by its title, checks the page tabs
that are offered, reads the reader's date into "Settings (1)" and hears it through the date
label's text, has the reader refuse the next date and hears the error dialog's message, hears
the question of "Empty Table" on the Data page and answers it No, and closes the window. Starts a virtual display of its own (Xvfb, which picks a
free display number itself) and needs a private D-Bus session (run it under dbus-run-session).
Exits 0 when every check holds; prints what failed otherwise.
"""

import os
import signal
import subprocess
import sys
import tempfile

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_operator import (  # noqa: E402
    application, check, children, failures, find, press,
    start_display, start_reader, text_of, wait_for)

OVERALL_LIMIT_S = 100
SHOWN_TABS = ["Cover", "Settings (1)", "Zelmar Mode Settings (2)", "On-Line Settings (3)",
              "Data", "ComPort Buffer"]
REFUSAL = "The reader returned an ERROR message. Try again."
EMPTY_TABLE_QUESTION = "Are you sure you want to delete all this data? "


def heard_message(app, description, answer):
    """Waits for the alert described by description, checks that its message is heard through
    a label's text as well, answers it with the button named answer and waits for it to go."""
    alert = wait_for(lambda: find(app, pyatspi.ROLE_ALERT, showing=True),
                     "alert for %r" % description)
    check(alert.description == description,
          "the message comes up as an alert named %r, described by its text: %r"
          % (alert.name, alert.description))
    label = find(alert, pyatspi.ROLE_LABEL, description)
    check(label is not None and text_of(label) == description,
          "the alert's label is heard as the message: %r"
          % (text_of(label) if label is not None else None))
    press(wait_for(lambda: find(alert, pyatspi.ROLE_PUSH_BUTTON, answer), answer + " button"))
    wait_for(lambda: None if find(app, pyatspi.ROLE_ALERT, showing=True) else True,
             "alert closed")


def control(reader, line):
    """Gives the virtual reader a control line and waits for its answer."""
    reader.stdin.write(line + "\n")
    reader.stdin.flush()
    answer = reader.stdout.readline().strip()
    check(answer == "ok", "the virtual reader takes %r: %s" % (line, answer))


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, sim = sys.argv[1], sys.argv[2]
    if os.path.exists(os.path.join(os.path.dirname(program), "px708.ini")):
        print("a px708.ini beside %s would be taken for the test's own; skipped" % program)
        return 77
    signal.alarm(OVERALL_LIMIT_S)

    home = tempfile.mkdtemp(prefix="px708-atspi-")
    display, display_name = start_display()
    reader, link = start_reader(sim, home)
    config = os.path.join(home, "config", "px708")
    os.makedirs(config)
    with open(os.path.join(config, "px708.ini"), "w") as ini:
        ini.write("[mode]\npause=5\nextra=0\n\n[ports]\nCOM1=%s\n" % link)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), DISPLAY=display_name,
               QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    utility = subprocess.Popen([program], cwd=home, env=env)
    try:
        app = wait_for(lambda: application(utility.pid), "application on the accessibility bus")

        # The first run asks for the date settings; OK keeps the preselected ones.
        setup = wait_for(lambda: find(app, pyatspi.ROLE_DIALOG, "Setup"), "Setup dialog")
        press(wait_for(lambda: find(setup, pyatspi.ROLE_PUSH_BUTTON, "OK"), "OK button"))

        window = wait_for(lambda: find(app, pyatspi.ROLE_FRAME, "Zelmar PX-708", showing=True),
                          "window titled Zelmar PX-708")
        check(window is not None, "the main window is a frame titled 'Zelmar PX-708'")

        tabs = wait_for(lambda: find(window, pyatspi.ROLE_PAGE_TAB_LIST), "page tab list")
        offered = [t.name for t in children(tabs)]
        check(offered == SHOWN_TABS,
              "the page tabs offered are the shown ones: %s" % ", ".join(offered))

        settings = [t for t in children(tabs) if t.name == "Settings (1)"]
        if check(len(settings) == 1, "'Settings (1)' is a page tab"):
            press(settings[0])
        date = wait_for(lambda: find(window, pyatspi.ROLE_LABEL, description="Reader date",
                                     showing=True), "label described 'Reader date'")
        read = wait_for(lambda: find(date.parent, pyatspi.ROLE_PUSH_BUTTON, "Read"),
                        "Read button beside the reader's date")
        press(read)

        def heard_date():
            text = date.queryText().getText(0, -1)
            return text if text else None

        value = wait_for(heard_date, "reader's date in the label's text", limit_s=15)
        check(len(value) >= 10 and value[2] == "/" and value[5] == "/" and value[6:10].isdigit(),
              "the reader's date is heard through the label's text: %s" % value)
        check(date.name == value, "the date label is named by the date it shows: %s" % date.name)

        # The reader refuses the next date: the error dialog is heard with its message.
        control(reader, "refuse T")
        press(read)
        heard_message(app, REFUSAL, "OK")

        # A confirmation box: "Empty Table" asks first; No keeps the table.
        data = [t for t in children(tabs) if t.name == "Data"]
        if check(len(data) == 1, "'Data' is a page tab"):
            press(data[0])
        press(wait_for(lambda: find(window, pyatspi.ROLE_PUSH_BUTTON, "Empty Table",
                                    showing=True), "Empty Table button"))
        heard_message(app, EMPTY_TABLE_QUESTION, "No")

        close = wait_for(lambda: find(window, pyatspi.ROLE_PUSH_BUTTON, "Close"), "Close button")
        press(close)
        try:
            utility.wait(timeout=15)
            check(utility.returncode == 0, "the utility ends when Close is pressed")
        except subprocess.TimeoutExpired:
            check(False, "the utility ends when Close is pressed")
    except TimeoutError as e:
        check(False, str(e))
    finally:
        for process in (utility, reader, display):
            if process.poll() is None:
                process.kill()
                process.wait()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
