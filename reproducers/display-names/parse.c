/* Prints how libxcb parses display names whose display or screen number is
 * outside 0..INT_MAX.  Expected: xcb_parse_display refuses each (returns 0).
 * Exit status: 0 when it accepts any, 1 when it refuses all.
 * Build: cc parse.c -o parse -lxcb */
#include <stdio.h>
#include <stdlib.h>
#include <xcb/xcb.h>

int main(void)
{
    const char *names[] = {":0.2147483648", ":0.4294967295", ":0.-1", ":2147483648", ":4294967301"};
    int accepted = 0;
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        char *host = NULL;
        int display = 0;
        int screen = 0;
        if (xcb_parse_display(names[i], &host, &display, &screen)) {
            printf("%s: display %d, screen %d\n", names[i], display, screen);
            free(host);
            ++accepted;
        } else {
            printf("%s: refused\n", names[i]);
        }
    }
    return accepted > 0 ? 0 : 1;
}
