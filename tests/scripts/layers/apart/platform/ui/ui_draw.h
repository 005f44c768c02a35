// Drawing into pictures.
