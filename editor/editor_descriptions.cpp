/*
 * Holds the texts of the editor's dialogs and joins them into one block for the dialog loader. The
 * loader takes items by position, so each line must carry exactly the items its keyword calls for,
 * in that order. Controls are numbered by their lines, and the dialog routines bind and test those
 * numbers, so adding, removing or moving a line means changing the numbers there as well.
 */
#include "editor/editor_descriptions.h"

#include <string>
#include <vector>

namespace beacons {

namespace {

// Each description: the frame line (top, left, height, width, title, framed,
// field width limit), one line per control, and the line "" that ends it.
// The comments after the items give the control numbers.

const char* const openingMenu =
    "4,6,17,70,\"new parameters or run ?\",1,30\r"
    "push, 10,22,\" check/modify parameters \"\r"
    "push,14,22, \"     start of scan       \"\r"
    "\"\"\r";

// Rows 2 to 19 hold 18 beacons with two fields each, which makes 36 fields and puts OK at 37. The
// last number of a line, 6 for a callsign and 14 for a location, equals the width the text is
// padded to after editing, so the two should change together.
const char* const beaconList =
    "2,7,22,68,\" callsign and location of beacons \",1,30\r"
    "inp,\t 2, 2,\"QRA:\",2,7,6         '1\r"
    "inp,\t 2,15,\"QTH:\",2,20,14       '2\r"
    "inp,\t 3, 2,\"QRA:\",3,7,6         '3\r"
    "inp,\t 3,15,\"QTH:\",3,20,14       '4\r"
    "inp,\t 4, 2,\"QRA:\",4,7,6         '5\r"
    "inp,\t 4,15,\"QTH:\",4,20,14       '6\r"
    "inp,\t 5, 2,\"QRA:\",5,7,6         '7\r"
    "inp,\t 5,15,\"QTH:\",5,20,14       '8\r"
    "inp,\t 6, 2,\"QRA:\",6,7,6         '9\r"
    "inp,\t 6,15,\"QTH:\",6,20,14       '10\r"
    "inp,\t 7, 2,\"QRA:\",7,7,6         '11\r"
    "inp,\t 7,15,\"QTH:\",7,20,14       '12\r"
    "inp,\t 8, 2,\"QRA:\",8,7,6         '13\r"
    "inp,\t 8,15,\"QTH:\",8,20,14       '14\r"
    "inp,\t 9, 2,\"QRA:\",9,7,6         '15\r"
    "inp,\t 9,15,\"QTH:\",9,20,14       '16\r"
    "inp,\t10, 2,\"QRA:\",10,7,6         '17\r"
    "inp,\t10,15,\"QTH:\",10,20,14       '18\r"
    "inp,\t11, 2,\"QRA:\",11,7,6         '19\r"
    "inp,\t11,15,\"QTH:\",11,20,14       '20\r"
    "inp,\t12, 2,\"QRA:\",12,7,6         '21\r"
    "inp,\t12,15,\"QTH:\",12,20,14       '22\r"
    "inp,\t13, 2,\"QRA:\",13,7,6         '23\r"
    "inp,\t13,15,\"QTH:\",13,20,14       '24\r"
    "inp,\t14, 2,\"QRA:\",14,7,6         '25\r"
    "inp,\t14,15,\"QTH:\",14,20,14       '26\r"
    "inp,\t15, 2,\"QRA:\",15,7,6         '27\r"
    "inp,\t15,15,\"QTH:\",15,20,14       '28\r"
    "inp,\t16, 2,\"QRA:\",16,7,6         '29\r"
    "inp,\t16,15,\"QTH:\",16,20,14       '30\r"
    "inp,\t17, 2,\"QRA:\",17,7,6         '31\r"
    "inp,\t17,15,\"QTH:\",17,20,14       '32\r"
    "inp,\t18, 2,\"QRA:\",18,7,6         '33\r"
    "inp,\t18,15,\"QTH:\",18,20,14       '34\r"
    "inp,\t19, 2,\"QRA:\",19,7,6         '35\r"
    "inp,\t19,15,\"QTH:\",19,20,14       '36\r"
    "push,  8,47,\" OK \"               '37\r"
    "\"\"\r";

const char* const frequencies =
    "2,7,15,68,\"frequencies of the beacons\",1,30\r"
    "inp, 2,2,\"QRG1\",2,8,8      '1\r"
    "inp, 4,2,\"QRG2\",4,8,8      '2\r"
    "inp, 6,2,\"QRG3\",6,8,8      '3\r"
    "inp, 8,2,\"QRG4\",8,8,8      '4\r"
    "inp,10,2,\"QRG5\",10,8,8     '5\r"
    "push,  8,47,\" OK \"         '6\r"
    "\"\"\r";

// The choices of a group are one quoted text with colons between them. Controls 1 to 5 are bound
// in this order to the port, antenna, filter, output and clock values, so swapping two lines would
// put a choice into the wrong setting.
const char* const transceiverSettings =
    "2,7,18,68,\"transceiver settings\",1,30\r"
    "radio ,1,2,\"serial port\",2,2,\"COM1:COM2:SIM\"  '1\r"
    "radio ,6,2,\"antenna\",7,2,\"No.1:No.2\"  '2\r"
    "radio ,1,23,\"filterbandwidth\",2,23,\"050Hz:100Hz:200Hz:600Hz\"  '3\r"
    "check ,1,45,\"output\",2,45,\"screen only:hardcopy:ASCII-file\"  '4\r"
    "radio ,10,2,\"time-synchronization\",11,3,\"DCF77-Time:own method:phone or radio\"'5\r"
    "push,11,40,\" OK \"    '6\r"
    "\"\"\r";

const char* const saveOrScan =
    "5,6,17,70,\"SAVE PARAMETERS AND RUN SCAN\",1,30\r"
    "push,5,2,\"SAVE ONLY\"\r"
    "push,5,40,\"SAVE AND SCAN\"\r"
    "\"\"\r";

}  // namespace

// The label lookup uses the enum value as index: TransceiverSettings is 3 and finds the fourth
// text. A list out of step with the enum would load one dialog and bind the values of another.
DescriptionBlock makeEditorDescriptions() {
    // In the order of EditorDialog, so that each dialog's label is its index.
    return DescriptionBlock::fromDescriptions(
        {openingMenu, beaconList, frequencies, transceiverSettings, saveOrScan});
}

}  // namespace beacons
