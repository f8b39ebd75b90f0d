// The start-up of the program lives in this folder.
